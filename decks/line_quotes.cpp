// The quotes of the bar lines: the full list the pages ask for, and the
// pump that sends the changed ones four times a second.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "decks/decks.h"
#include "decks/studio_store.h"
#include "market/feed.h"

namespace tw {

namespace {
constexpr Millis kPumpEvery{250};
}

std::vector<Quote> Decks::quotesFor(const std::map<std::string, Quote>* changes) {
  std::vector<Quote> out;
  if (changes && changes->empty()) return out;
  const std::vector<LineInfo> layout = deps_.studio->layout();
  Feed* fd = deps_.feed;
  for (size_t i = 0; i < layout.size(); ++i) {
    const LineInfo& line = layout[i];
    // Pins are a handful per line: a scan is cheaper than a set, until they are many.
    std::unordered_set<std::string_view> pinSet;
    const bool manyPins = line.Pins.size() > 16;
    if (manyPins) pinSet.insert(line.Pins.begin(), line.Pins.end());
    for (const auto& key : line.Keys) {
      Quote q;
      if (changes) {
        auto it = changes->find(key);
        if (it == changes->end()) continue;
        q = it->second;
      } else if (fd) {
        q = fd->quote(key);
      } else {
        continue;
      }
      q.Line = static_cast<int64_t>(i + 1);
      q.Pin = manyPins ? pinSet.count(key) > 0
                       : std::find(line.Pins.begin(), line.Pins.end(), key) != line.Pins.end();
      out.push_back(std::move(q));
    }
  }
  return out;
}

std::vector<Quote> Decks::quotes() { return quotesFor(nullptr); }

Quote Decks::quoteOf(const std::string& symbol) {
  Feed* fd = deps_.feed;
  if (!fd) return Quote{};
  Quote q = fd->quote("c:" + symbol);
  if (!q.Kind.empty()) return q;
  q = fd->quote("s:" + symbol);
  if (!q.Kind.empty()) return q;
  return fd->quote("i:" + symbol);
}

std::vector<MarketRow> Decks::studioMarket() {
  if (!deps_.feed) return {};
  return deps_.feed->market();
}

void Decks::pump(std::stop_token stop) {
  Clock& clock = *deps_.clock;
  Feed* fd = deps_.feed;
  while (clock.sleepFor(kPumpEvery, stop)) {
    if (!fd) continue;
    auto changed = fd->take();
    auto quotes = quotesFor(&changed);
    if (quotes.empty()) continue;
    Json data = Json::array();
    for (const auto& q : quotes) data.push_back(q);
    if (deps_.shell) deps_.shell->emit("quotes", data);
  }
}

}  // namespace tw
