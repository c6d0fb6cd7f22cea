// Market lists of other exchanges: the markets the studio wishes listed, the
// loop that loads them, and the merged list `market` the rules rank.
#include <algorithm>

#include "base/log.h"
#include "market/exchange_poll.h"
#include "market/exchange_table.h"
#include "market/tables.h"

namespace tw {

void WantMarkets(Feed& fd, const std::vector<std::string>& markets) {
  std::set<std::string> wishes;
  for (const auto& m : markets) {
    auto slash = m.find('/');
    if (slash == std::string::npos || exchangeID(m.substr(0, slash)).empty()) continue;
    if (m == "Coinbase/USD") continue;  // the Coinbase USD market is loaded on its own
    wishes.insert(m);
  }
  fd.exchanges().setWishes(std::move(wishes));
}

std::optional<std::map<std::string, std::vector<MarketRow>>> exMarket(Feed& fd, const std::string& id,
                                                                      const std::vector<std::string>& quotes) {
  auto fault = [&](const std::string& value) {
    logf("[{}] market: {}", id, value);
    fd.exchanges().reportError("exchange market", value);
  };
  auto value = [](const std::string& error) { return error.rfind("Fault: ", 0) == 0 ? error.substr(7) : error; };
  try {
    auto client = exClient(fd, id);
    if (!client) {
      if (ex::isFault(client.error())) fault(value(client.error()));
      return std::nullopt;
    }
    auto all = (*client)->fetchAllTickers();
    if (!all) {
      if (ex::isFault(all.error()))
        fault(value(all.error()));
      else
        exError(fd, id, all.error());  // a success does not clear the status: only price polls do
      return std::nullopt;
    }
    std::string name = exchangeName(id);
    std::map<std::string, std::vector<MarketRow>> out;
    // Every asked market gets a list, empty when the exchange has no such
    // market, so an answered wish is refreshed each minute rather than
    // re-fetched every few seconds.
    for (const auto& q : quotes) out[q];
    for (const auto& [symbol, t] : *all) {
      auto slash = symbol.find('/');
      if (slash == std::string::npos) continue;
      std::string base = symbol.substr(0, slash), rest = symbol.substr(slash + 1);
      if (rest.find(':') != std::string::npos || !out.count(rest)) continue;
      if (!t.last || *t.last <= 0) continue;
      MarketRow r;
      r.S = base;
      r.Nm = coinName(base);
      if (r.Nm.empty()) r.Nm = base;
      r.Px = *t.last;
      r.Chg = t.percentage.value_or(0);
      r.Amt = t.quoteVolume.value_or(0) / 1e6;
      if (r.Amt == 0 && t.baseVolume.value_or(0) > 0) r.Amt = *t.baseVolume * *t.last / 1e6;
      if (isStablecoin(base)) r.Cat = "Stablecoins";
      r.Ex = name;
      r.Set = rest;
      out[rest].push_back(std::move(r));
    }
    for (auto& [q, rows] : out)
      std::sort(rows.begin(), rows.end(), [](const MarketRow& a, const MarketRow& b) { return a.S < b.S; });
    return out;
  } catch (const std::exception& e) {
    fault(e.what());
  } catch (...) {
    fault("unknown exception");
  }
  return std::nullopt;
}

std::vector<MarketRow> exMarkets(Feed& fd) { return fd.exchanges().wishedRows(); }

void Feed::exMarketLoop(std::stop_token stop) {
  while (!stop.stop_requested()) {
    std::map<std::string, std::vector<std::string>> groups;  // exchange id → quote currencies
    for (const auto& wish : ex_->wishes()) {
      auto slash = wish.find('/');
      std::string id = exchangeID(wish.substr(0, slash));
      if (!id.empty()) groups[id].push_back(wish.substr(slash + 1));
    }
    bool loaded = false;
    for (const auto& [id, quotes] : groups) {
      if (stop.stop_requested()) return;
      auto got = exMarket(*this, id, quotes);
      if (!got) continue;
      loaded = true;
      std::string name = exchangeName(id);
      for (auto& [quote, rows] : *got) ex_->setRows(name + "/" + quote, std::move(rows));
    }
    if (loaded) marketChanged();
    // Refresh each minute, or about 4 seconds after a wish that has no list yet.
    for (int step = 1; step <= 60; ++step) {
      if (!clock_->sleepFor(Millis{1000}, stop)) return;
      if (step >= 4 && ex_->wishWithoutRows()) break;
    }
  }
}

std::vector<MarketRow> Feed::market() {
  std::lock_guard lock(mu_);
  std::vector<MarketRow> out = rows_;
  for (auto& r : out) {
    auto it = crypto_.find(r.S);
    if (it == crypto_.end()) continue;
    const Quote& q = it->second;
    if (q.Ex != "Coinbase" || q.Price <= 0 || q.Open <= 0) continue;
    r.Px = q.Price;
    r.Chg = q.Chg;
    r.Amt = q.Price * q.Vol / 1e6;
  }
  // The exchange market-list lock is taken while the store's is held (store first).
  auto extra = exMarkets(*this);
  out.insert(out.end(), std::make_move_iterator(extra.begin()), std::make_move_iterator(extra.end()));
  return out;
}

}  // namespace tw
