#pragma once
// The deck change log: a symbol that a deck's market rule brought onto its
// bar line ("in") or took off it ("out"), one record per line of
// "changes.jsonl".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decks/line_info.h"
#include "decks/studio_line.h"
#include "platform/json.h"

namespace tw {

struct DeckChange {
  std::string Time;  // when the layout changed; shared by every record of one change
  std::string Mk;    // the deck's market code
  std::string Deck;  // the deck's name
  std::string Sym;   // the quote key after its first colon
  std::string Kind;  // "in" or "out"

  bool operator==(const DeckChange&) const = default;
};

void to_json(Json& j, const DeckChange& c);
void from_json(const Json& j, DeckChange& c);
std::optional<DeckChange> parseDeckChange(std::string_view line);

// What changed between two layouts for the decks that have a market rule.
// A deck that was not on the bar before (nothing of its slot in before)
// records nothing: it arrived, its symbols did not change.
std::vector<DeckChange> deckChanges(const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                                    const std::vector<StudioLine>& lines, const std::string& time);

}  // namespace tw
