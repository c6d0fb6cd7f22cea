// relayout: recompute the layout from its four inputs and, only when it
// changed, re-aim everything that depends on it.
#include <string_view>

#include "app/ticker_service.h"
#include "decks/layout.h"
#include "decks/studio_store.h"
#include "market/feed.h"

namespace tw {

std::vector<LineInfo> TickerService::Layout() { return sd->layout(); }

void TickerService::relayout() {
  const DeckHooks& h = deckHooks;

  // 1–3: the market rows, the broker, a copy of the published lines.
  std::vector<MarketRow> rows;
  if (h.marketRows)
    rows = h.marketRows();
  else if (fd)
    rows = fd->market();
  const bool stocksAllowed = h.brokerConnected && h.brokerConnected();
  std::vector<StudioLine> lines = sd->lines();

  // 4: the news store follows every feed of every line, whatever its market.
  if (h.newsFollow) {
    std::vector<NewsFeed> feeds;
    for (const auto& line : lines)
      for (const auto& part : line.Parts)
        if (part.News) feeds.insert(feeds.end(), part.News->Feeds.begin(), part.News->Feeds.end());
    h.newsFollow(feeds);
  }

  // 5: swap the layout under the store's mutex.
  std::vector<LineInfo> before, after;
  std::vector<std::string> coins;
  std::vector<StockSym> stocks;
  bool changed;
  {
    std::lock_guard lock(sd->mu);
    after = makeLayout(lines, rows, stocksAllowed, h.newsPick ? NewsKeys(h.newsPick) : NewsKeys());
    changed = layoutText(after) != layoutText(sd->current);
    before = std::move(sd->current);
    sd->current = after;
    coins = layoutCoins(after);
    stocks = layoutStocks(after, sd->published);
  }

  // 6: an unchanged layout re-aims nothing.
  if (!changed) return;

  // 7: in this order, with no lock held.
  if (h.deckChange) h.deckChange(before, after, lines);
  if (h.watch)
    h.watch(coins);
  else if (fd)
    fd->watch(coins);
  if (h.watchStocks) h.watchStocks(stocks);
  std::vector<std::string> exKeys;
  for (const auto& line : after)
    for (const auto& key : line.Keys)
      if (std::string_view(key).substr(0, 2) == "x:") exKeys.push_back(key);
  if (h.watchEx)
    h.watchEx(exKeys);
  else if (fd)
    fd->watchEx(exKeys);
  if (app) app->emit("layout", layoutJson(Layout()));
  apply();
}

}  // namespace tw
