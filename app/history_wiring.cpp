#include "app/history_wiring.h"

#include <algorithm>
#include <set>

#include "app/ticker_service.h"
#include "broker/brokers.h"
#include "broker/kis_chart.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "market/history/history_worker.h"
#include "platform/files.h"

namespace tw {

namespace {

bool hasKnownPrefix(const std::string& s) {
  for (std::string_view p : {kCoinPrefix, kExchangePrefix, kIndexPrefix, kStockPrefix})
    if (s.starts_with(p)) return true;
  return false;
}

// The stock a "s:" key names: the watched one with its market, else a
// six-digit code is Korean and a ticker a US stock.
StockSym stockOf(TickerService& svc, std::string_view sym) {
  if (svc.feed)
    for (const StockSym& s : svc.feed->stockList())
      if (s.Sym == sym) return s;
  const bool code = sym.size() == 6 && std::all_of(sym.begin(), sym.end(), [](char c) { return c >= '0' && c <= '9'; });
  return StockSym{std::string(sym), code ? "KRX" : "", ""};
}

std::set<std::string> wantedKeys(TickerService& svc) {
  std::set<std::string> keys;
  for (const LineInfo& line : svc.decks.layout())
    for (const std::string& key : line.Keys)
      if (!key.starts_with(kNewsPrefix)) keys.insert(key);
  if (std::string sym = svc.bars.cardSym.get(); !sym.empty()) keys.insert(historyKeyOf(svc, sym));
  return keys;
}

int64_t wallMs(Clock& clock) {
  return std::chrono::duration_cast<Millis>(clock.now().time_since_epoch()).count();
}

}  // namespace

std::string historyKeyOf(TickerService& svc, const std::string& symbolOrKey) {
  if (hasKnownPrefix(symbolOrKey)) return symbolOrKey;
  if (svc.feed) {
    for (std::string_view p : {kCoinPrefix, kStockPrefix, kIndexPrefix}) {
      std::string key = std::string(p) + symbolOrKey;
      if (!svc.feed->quote(key).Kind.empty()) return key;
    }
  }
  return coinKey(symbolOrKey);
}

Json historyJson(const HistoryView& view) {
  Json points = Json::array();
  for (const auto& [t, close] : view.points) points.push_back(Json::array({t, close}));
  Json out = {{"points", std::move(points)}, {"high", view.high}, {"low", view.low}};
  if (view.liveOnly) out["live"] = true;
  return out;
}

PastPrices pastPricesOf(TickerService& svc, const std::string& keyOrSym) {
  PastPrices out;
  if (!svc.history) return out;
  const std::string key = historyKeyOf(svc, keyOrSym);
  const int64_t now = wallMs(*svc.plat.clock);
  if (auto day = svc.history->store().candles(key, Span::Day, now)) out.day = std::move(*day);
  if (auto year = svc.history->store().candles(key, Span::Year, now)) out.year = std::move(*year);
  return out;
}

void wireHistory(TickerService& svc) {
  if (!svc.feed) return;
  const std::string dataDir = svc.studioStore ? svc.studioStore->dir : svc.plat.configDir;
  auto store = std::make_shared<HistoryStore>(dataDir.empty() ? std::string() : joinPath(dataDir, "history"));
  HistoryInputs in;
  in.net = svc.plat.net;
  in.clock = svc.plat.clock;
  in.endpoints = svc.plat.endpoints;
  in.quote = [fd = svc.feed](std::string_view key) { return fd->quote(key); };
  in.fromBinance = [fd = svc.feed](std::string_view coin) {
    auto lists = fd->streamLists();
    return std::binary_search(lists.binance.begin(), lists.binance.end(), coin);
  };
  in.wanted = [svc = &svc] { return wantedKeys(*svc); };
  in.brokerConnected = [svc = &svc] { return svc->brokers && svc->brokers->connected(); };
  in.stockCandles = [svc = &svc](std::string_view sym, Span span,
                                 std::stop_token stop) -> Result<std::vector<Candle>> {
    auto kis = svc->brokers ? svc->brokers->kis() : nullptr;
    if (!kis) return fail("no broker connected");
    auto sleep = [clock = svc->plat.clock, stop](Millis d) { return clock->sleepFor(d, stop); };
    return kisCandles(*kis, stockOf(*svc, sym), span, wallMs(*svc->plat.clock), sleep);
  };
  // The open card hears of its own symbol's series only.
  in.changed = [svc = &svc](const std::string& key) {
    const std::string sym = svc->bars.cardSym.get();
    if (sym.empty() || !svc->app || historyKeyOf(*svc, sym) != key) return;
    svc->app->emit("history", Json{{"sym", sym}, {"key", key}});
  };
  svc.history = std::make_shared<HistoryWorker>(std::move(store), std::move(in));
}

void startHistory(TickerService& svc) {
  if (!svc.history || !svc.plat.net.http) return;
  svc.tasks.spawn([h = svc.history](std::stop_token stop) { h->run(stop); });
}

Result<Json> TickerService::History(const std::string& symbolOrKey, const std::string& span) {
  if (span != "1d" && span != "1y") return fail("unknown span: " + span);
  if (!history) return historyJson(HistoryView{});
  const std::string key = historyKeyOf(*this, symbolOrKey);
  // A card just opened is wanted from now, and starts from its file at once.
  if (!history->store().has(key)) {
    auto keys = wantedKeys(*this);
    keys.insert(key);
    history->want(keys);
  }
  return historyJson(history->store().view(key, span == "1d" ? Span::Day : Span::Year, wallMs(*plat.clock)));
}

}  // namespace tw
