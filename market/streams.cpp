// The Coinbase and Binance ticker streams: the product-list loader, the
// connection keeper, and each stream's dial operation and message handler.
#include <algorithm>
#include <cctype>

#include "app/log.h"
#include "market/feed.h"
#include "market/ticker_scan.h"

namespace tw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Reads the product list; nullopt when it is not a non-empty array of
// product records.
std::optional<TextSet> usdProducts(const std::string& body) {
  auto doc = nlohmann::json::parse(body, nullptr, false);
  if (!doc.is_array() || doc.empty()) return std::nullopt;
  TextSet has;
  for (auto& p : doc) {
    if (!p.is_object()) return std::nullopt;
    auto text = [&](const char* key, std::string& out) {
      auto it = p.find(key);
      if (it == p.end() || it->is_null()) return true;
      if (!it->is_string()) return false;
      out = it->get<std::string>();
      return true;
    };
    std::string base, quote;
    bool disabled = false;
    if (!text("base_currency", base) || !text("quote_currency", quote)) return std::nullopt;
    if (auto it = p.find("trading_disabled"); it != p.end() && !it->is_null()) {
      if (!it->is_boolean()) return std::nullopt;
      disabled = it->get<bool>();
    }
    if (quote == "USD" && !disabled) has.insert(base);
  }
  return has;
}

}  // namespace

std::string coinbaseSubscription(const std::vector<std::string>& productIds) {
  Json msg = {{"channels", Json::array({"ticker"})}, {"product_ids", productIds}, {"type", "subscribe"}};
  return msg.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void Feed::coinbaseProducts(std::stop_token stop) {
  TextSet has;
  for (;;) {
    if (stop.stop_requested()) return;
    auto resp = net.http->get(endpoints.coinbaseRest + "/products", limits.productsTimeout, {}, kMarketListAnswerCap);
    if (resp) {
      if (auto loaded = usdProducts(resp->body)) {
        has = std::move(*loaded);
        break;
      }
    }
    if (!clock->sleepFor(seconds{30}, stop)) return;
  }
  std::vector<std::string> everyCoin;
  {
    std::lock_guard lock(mu);
    cbHas = std::move(has);
    for (auto& [sym, q] : crypto) everyCoin.push_back(sym);
    cbList.clear();
    bnList.clear();
  }
  watch(everyCoin);
}

void Feed::keep(const std::string& name, const std::function<Dial()>& dial,
                const std::function<void(std::string_view)>& onMessage, std::stop_token stop) {
  while (!stop.stop_requested()) {
    uint64_t generation;
    {
      std::lock_guard lock(mu);
      generation = listGeneration_;
    }
    Dial d = dial();
    if (d.address.empty()) {
      if (!clock->sleepFor(seconds{1}, stop)) return;
      continue;
    }
    std::shared_ptr<WebSocket> ws(net.newWebSocket());
    // A stop request wakes a connect or read in progress.
    std::stop_callback closeOnStop(stop, [ws] { ws->close(); });
    auto opened = ws->connect(d.address, limits.wsConnectTimeout);
    if (!opened) {
      if (stop.stop_requested()) return;
      logf("[{}] {} — retrying", name, opened.error());
      if (!clock->sleepFor(seconds{5}, stop)) return;
      continue;
    }
    bool current;
    {
      std::lock_guard lock(mu);
      conns[name] = ws;
      // The lists changed while this connection opened: the subscription is
      // already stale and watch could not reach it to close it.
      current = generation == listGeneration_;
    }
    if (current && (!d.subscription || ws->send(*d.subscription))) {
      for (;;) {
        auto msg = ws->read();
        if (!msg) break;
        onMessage(*msg);
      }
    }
    ws->close();
    {
      std::lock_guard lock(mu);
      auto it = conns.find(name);
      if (it != conns.end() && it->second == ws) conns.erase(it);
    }
    if (!clock->sleepFor(milliseconds{700}, stop)) return;
  }
}

Dial Feed::coinbaseDial() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(mu);
    ids.reserve(cbList.size());
    for (auto& sym : cbList) ids.push_back(sym + "-USD");
  }
  if (ids.empty()) return {};
  return {endpoints.coinbaseWs, coinbaseSubscription(ids)};
}

Dial Feed::binanceDial() {
  std::set<std::string> coins;
  {
    std::lock_guard lock(mu);
    coins.insert(bnList.begin(), bnList.end());
    coins.insert(cbList.begin(), cbList.end());
  }
  std::vector<std::string> streams;
  for (auto& sym : coins) {
    if (sym == "USDT" || sym == "PYUSD" || sym == "DAI") continue;
    std::string name = sym;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    streams.push_back(name + "usdt@ticker");
  }
  if (streams.empty()) return {};
  std::sort(streams.begin(), streams.end());
  std::string address = endpoints.binanceWs + "/stream?streams=";
  for (size_t i = 0; i < streams.size(); ++i) {
    if (i) address += '/';
    address += streams[i];
  }
  return {address, std::nullopt};
}

void Feed::onCoinbaseMessage(std::string_view msg) {
  std::string scratch;
  auto t = parseCoinbaseTicker(msg, scratch);
  if (!t) return;
  set(t->symbol, "Coinbase", "USD", true, t->price, t->open, t->high, t->low, t->volume);
}

void Feed::onBinanceMessage(std::string_view msg) {
  std::string scratch;
  auto t = parseBinanceTicker(msg, scratch);
  if (!t) return;
  set(t->symbol, "Binance", "USDT", false, t->price, t->open, t->high, t->low, t->volume);
}

void Feed::coinbase(std::stop_token stop) {
  keep("coinbase", [this] { return coinbaseDial(); }, [this](std::string_view m) { onCoinbaseMessage(m); }, stop);
}

void Feed::binance(std::stop_token stop) {
  keep("binance", [this] { return binanceDial(); }, [this](std::string_view m) { onBinanceMessage(m); }, stop);
}

}  // namespace tw
