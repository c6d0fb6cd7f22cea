#include "alerts/deck_change.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "decks/json_fields.h"
#include "platform/json.h"

namespace tw {

namespace {

// The symbol of a key in the change log: the text after its first colon.
std::string changeSym(const std::string& key) {
  size_t colon = key.find(':');
  return colon == std::string::npos ? key : key.substr(colon + 1);
}

// The symbols of every owned line of slot, in layout order, each once.
std::vector<std::string> symbolsOf(const std::vector<LineInfo>& layout, int64_t slot) {
  std::vector<std::string> out;
  for (const auto& line : layout) {
    if (!line.Owned || line.Src != slot) continue;
    for (const auto& key : line.Keys) {
      std::string sym = changeSym(key);
      if (std::find(out.begin(), out.end(), sym) == out.end()) out.push_back(std::move(sym));
    }
  }
  return out;
}

bool hasRule(const StudioLine& line) {
  return std::any_of(line.Parts.begin(), line.Parts.end(), [](const LinePart& p) { return p.Rule.has_value(); });
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

void to_json(Json& j, const DeckChange& c) {
  j = Json::object();
  j["time"] = c.Time;
  j["mk"] = c.Mk;
  j["deck"] = c.Deck;
  j["sym"] = c.Sym;
  j["kind"] = c.Kind;
}

void from_json(const Json& j, DeckChange& c) {
  if (!j.is_object()) throw std::invalid_argument("a deck change is an object");
  c = DeckChange{};
  jsonfield::text(j, "time", c.Time);
  jsonfield::text(j, "mk", c.Mk);
  jsonfield::text(j, "deck", c.Deck);
  jsonfield::text(j, "sym", c.Sym);
  jsonfield::text(j, "kind", c.Kind);
}

std::optional<DeckChange> parseDeckChange(std::string_view line) {
  Json j = parseJson(line);
  if (j.is_discarded()) return std::nullopt;
  try {
    return j.get<DeckChange>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<DeckChange> deckChanges(const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                                    const std::vector<StudioLine>& lines, const std::string& time) {
  // Decks with a market rule, by slot; a later line of the same slot wins.
  std::map<int64_t, const StudioLine*> ruled;
  for (const auto& line : lines)
    if (hasRule(line)) ruled[line.Line] = &line;

  std::vector<DeckChange> out;
  for (const auto& [slot, line] : ruled) {
    auto old = symbolsOf(before, slot);
    if (old.empty()) continue;
    auto now = symbolsOf(after, slot);
    for (const auto& sym : now)
      if (!contains(old, sym)) out.push_back(DeckChange{time, line->Mk, line->Name, sym, "in"});
    for (const auto& sym : old)
      if (!contains(now, sym)) out.push_back(DeckChange{time, line->Mk, line->Name, sym, "out"});
  }
  return out;
}

}  // namespace tw
