#include "decks/layout.h"

#include <algorithm>
#include <map>
#include <utility>
#include <unordered_set>

#include "base/globals.h"
#include "market/exchange_table.h"
#include "decks/stock_names.h"
#include "market/tables.h"

namespace tw {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Splits at the first sep: (before, after, found).
struct Cut {
  std::string_view before, after;
  bool found;
};
Cut cut(std::string_view s, char sep) {
  auto at = s.find(sep);
  if (at == std::string_view::npos) return {s, {}, false};
  return {s.substr(0, at), s.substr(at + 1), true};
}

// Slots 1–3 are the first bar, 4–6 the second; others land on a bar number
// that the final pass sends to bar 1. Computed wide so no slot number overflows.
int64_t barOfSlot(int64_t line) {
  __int128 bar = (static_cast<__int128>(line) - 1) / 3 + 1;
  if (bar > INT64_MAX) return INT64_MAX;
  if (bar < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(bar);
}

LineInfo deckEntry(const StudioLine& line, const char* kind, const char* sub) {
  LineInfo e;
  e.Name = line.Name;
  e.Kind = kind;
  e.Sub = sub;
  e.Owned = true;
  e.Src = line.Line;
  e.Bar = barOfSlot(line.Line);
  return e;
}

void addNewsLine(const StudioLine& line, const NewsKeys& newsKeys, std::vector<LineInfo>& out) {
  if (!newsKeys) return;
  LineInfo e = deckEntry(line, "news", "NEWS");
  std::unordered_set<std::string> taken;
  for (const auto& part : line.Parts) {
    if (!part.News) continue;
    for (auto& key : newsKeys(part.News->Feeds, part.News->Kw))
      if (taken.insert(key).second) e.Keys.push_back(std::move(key));
  }
  if (!e.Keys.empty()) out.push_back(std::move(e));
}

void addStockLine(const StudioLine& line, std::vector<LineInfo>& out) {
  LineInfo e = deckEntry(line, "stock", "BROKER");
  std::unordered_set<std::string_view> taken;
  for (const auto& entry : line.Syms) {
    std::string_view sym = cut(entry, '@').before;
    if (sym.empty() || !taken.insert(sym).second) continue;
    e.Keys.push_back("s:" + std::string(sym));
  }
  if (!e.Keys.empty()) out.push_back(std::move(e));
}

// Exchange ids by the text an entry names its exchange with. A layout names
// a handful of exchanges hundreds of times; each is looked up once.
class ExchangeIds {
 public:
  const std::string& of(std::string_view nameOrId) {
    auto it = ids_.find(nameOrId);
    if (it == ids_.end()) it = ids_.emplace(std::string(nameOrId), exchangeID(nameOrId)).first;
    return it->second;
  }

 private:
  std::map<std::string, std::string, std::less<>> ids_;
};

// The quote key of one crypto entry's base and its "exchange/quote" rest.
std::string cryptoKey(const std::string& base, std::string_view rest, ExchangeIds& ids) {
  Cut ex = cut(rest, '/');
  if (ex.found) {
    const std::string& id = ids.of(ex.before);
    // Coinbase in US dollars is what the streams deliver as c: quotes.
    if (!id.empty() && !(id == "coinbase" && ex.after == "USD"))
      return "x:" + id + "/" + upper(ex.after) + ":" + base;
  }
  return "c:" + base;
}

// What one makeLayout looks up again and again. The rows of one market
// (exchange and quote currency), in their order: a rule only ever ranks the
// rows of its own market, so each rule is handed those alone and the full
// list (thousands of rows) is scanned once per market instead of once per
// rule. And the exchange ids of the entries' exchange names.
class LayoutLookups {
 public:
  explicit LayoutLookups(const std::vector<MarketRow>& rows) : rows_(rows) {}
  ExchangeIds exchangeIds;
  bool empty() const { return rows_.empty(); }
  const std::vector<MarketRow>& of(const std::string& ex, const std::string& set) {
    auto key = std::make_pair(ex, set);
    auto it = markets_.find(key);
    if (it != markets_.end()) return it->second;
    std::vector<MarketRow>& subset = markets_[key];
    for (const auto& r : rows_)
      if (r.Ex == ex && r.Set == set) subset.push_back(r);
    return subset;
  }

 private:
  const std::vector<MarketRow>& rows_;
  std::map<std::pair<std::string, std::string>, std::vector<MarketRow>> markets_;
};

void addCryptoLine(const StudioLine& line, LayoutLookups& rows, std::vector<LineInfo>& out) {
  // a. The deck's own list, or, once market rows exist, the list rebuilt
  //    from its components with every rule ranked against the rows.
  std::vector<std::string> entries;
  if (!rows.empty() && !line.Parts.empty()) {
    for (const auto& part : line.Parts) {
      if (part.Rule) {
        const Rule& r = *part.Rule;
        for (const auto& sym : pick(rows.of(r.Ex, r.Set), r.By, r.N, r.Conds, r.Skip, r.Cat, r.Stable, r.Set, r.Ex))
          entries.push_back(sym + "@" + r.Ex + "/" + r.Set);
      } else {
        entries.insert(entries.end(), part.Syms.begin(), part.Syms.end());
      }
    }
  } else {
    entries = line.Syms;
  }
  // b. Coins that only an alert rule brings onto the line.
  const size_t alertsFrom = entries.size();
  for (const auto& a : line.Alerts)
    if (!a.Who.empty() && a.Who != "*") entries.push_back(a.Who);
  if (entries.empty()) return;

  // c. One key per coin (or per coin and market with Both); a bare coin is a
  //    duplicate of any earlier form of the same coin.
  LineInfo e = deckEntry(line, "crypto", "24/7");
  std::unordered_set<std::string> taken;
  for (size_t i = 0; i < entries.size(); ++i) {
    Cut at = cut(entries[i], '@');
    std::string base = upper(at.before);
    if (base.empty()) continue;
    std::string identity = line.Both ? base + "@" + std::string(at.after) : base;
    std::string bare = "=" + base;
    if (taken.count(identity)) continue;
    if (at.after.empty() && taken.count(bare)) continue;
    taken.insert(identity);
    taken.insert(bare);
    std::string key = cryptoKey(base, at.after, rows.exchangeIds);
    if (i >= alertsFrom) e.Pins.push_back(key);
    e.Keys.push_back(std::move(key));
  }
  // d. The line stands even when every entry was skipped.
  out.push_back(std::move(e));
}

}  // namespace

std::vector<LineInfo> makeLayout(std::vector<StudioLine>& lines, const std::vector<MarketRow>& rows,
                                 bool stocksAllowed, const NewsKeys& newsKeys) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StudioLine& a, const StudioLine& b) { return a.Line < b.Line; });

  std::vector<LineInfo> entries;
  LayoutLookups byMarket(rows);
  for (const auto& line : lines) {
    if (line.Mk.size() != 2) continue;
    if (line.Mk == "NW")
      addNewsLine(line, newsKeys, entries);
    else if (line.Mk == "EQ") {
      if (stocksAllowed) addStockLine(line, entries);
    } else if (line.Mk == "CR")
      addCryptoLine(line, byMarket, entries);
  }

  if (entries.empty()) {
    LineInfo sample;
    sample.Name = kSampleLineName;
    sample.Kind = "crypto";
    sample.Sub = "24/7";
    sample.Bar = 1;
    for (const auto& coin : sampleCoins()) sample.Keys.push_back("c:" + coin);
    entries.push_back(std::move(sample));
  }

  if (indexesOn && entries.size() < 3 && entries.back().Bar <= 1) {
    LineInfo ix;
    ix.Name = "Indexes";
    ix.Kind = "index";
    ix.Sub = "DEMO";
    ix.Bar = 1;
    for (const auto& row : indexTable()) ix.Keys.push_back("i:" + row.id);
    entries.push_back(std::move(ix));
  }

  // At most three lines per bar; bar 1 uses styles 0–2, bar 2 styles 3–5.
  std::vector<LineInfo> layout;
  layout.reserve(entries.size());
  int64_t count[2] = {0, 0};
  for (auto& e : entries) {
    if (e.Bar != 1 && e.Bar != 2) e.Bar = 1;
    int64_t& n = count[e.Bar - 1];
    if (n >= 3) continue;
    e.Sty = n + 3 * (e.Bar - 1);
    ++n;
    layout.push_back(std::move(e));
  }
  return layout;
}

std::vector<std::string> layoutCoins(const std::vector<LineInfo>& layout) {
  std::vector<std::string> coins;
  std::unordered_set<std::string_view> seen;
  for (const auto& line : layout)
    for (const auto& key : line.Keys)
      if (key.size() >= 2 && key.compare(0, 2, "c:") == 0 && seen.insert(std::string_view(key).substr(2)).second)
        coins.push_back(key.substr(2));
  return coins;
}

std::vector<StockSym> layoutStocks(const std::vector<LineInfo>& layout, const std::vector<StudioLine>& lines) {
  std::unordered_set<std::string> wanted;
  for (const auto& line : layout)
    for (const auto& key : line.Keys)
      if (key.size() >= 2 && key.compare(0, 2, "s:") == 0) wanted.insert(key.substr(2));

  std::vector<StockSym> out;
  for (const auto& line : lines) {
    if (line.Mk != "EQ") continue;
    for (const auto& entry : line.Syms) {
      Cut at = cut(entry, '@');
      std::string sym(at.before);
      if (!wanted.erase(sym)) continue;
      StockSym s;
      s.Sym = sym;
      s.Ex = at.after.empty() ? "NASDAQ" : std::string(at.after);
      if (auto it = line.Names.find(sym); it != line.Names.end()) s.Name = it->second;
      if (s.Ex == "KRX")
        if (auto known = koreanStockName(sym); !known.empty()) s.Name = known;
      if (s.Name.empty()) s.Name = sym;
      out.push_back(std::move(s));
    }
  }
  return out;
}

}  // namespace tw
