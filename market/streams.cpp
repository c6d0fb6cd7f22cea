// The Coinbase and Binance ticker streams: the product-list loader, the
// connection keeper, and each stream's dial operation and message handler.
#include <algorithm>
#include <cctype>

#include "base/log.h"
#include "market/feed.h"
#include "market/ticker_scan.h"
#include "platform/json.h"

namespace tw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Reads the product list; nullopt when it is not a non-empty array of
// product records.
std::optional<TextSet> usdProducts(const std::string& body) {
  auto doc = parseJson<nlohmann::json>(body);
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
    auto resp = net_.http->get(endpoints_.coinbaseRest + "/products", limits_.productsTimeout, {}, kMarketListAnswerCap);
    if (resp) {
      if (auto loaded = usdProducts(resp->body)) {
        has = std::move(*loaded);
        break;
      }
    }
    if (!clock_->sleepFor(seconds{30}, stop)) return;
  }
  setCoinbaseProducts(std::move(has));
}

void Feed::setCoinbaseProducts(TextSet usdCoins) {
  std::vector<std::string> everyCoin;
  {
    std::lock_guard lock(mu_);
    cbHas_ = std::move(usdCoins);
    for (auto& [sym, q] : crypto_) everyCoin.push_back(sym);
    cbList_.clear();
    bnList_.clear();
  }
  watch(everyCoin);
}

bool Feed::coinbaseProductsKnown() {
  std::lock_guard lock(mu_);
  return cbHas_.has_value();
}

Feed::StreamLists Feed::streamLists() {
  std::lock_guard lock(mu_);
  return {cbList_, bnList_};
}

void Feed::keep(const std::string& name, const std::function<Dial()>& dial,
                const std::function<void(std::string_view)>& onMessage, std::stop_token stop) {
  while (!stop.stop_requested()) {
    uint64_t generation;
    {
      std::lock_guard lock(mu_);
      generation = listGeneration_;
    }
    Dial d = dial();
    if (d.address.empty()) {
      if (!clock_->sleepFor(seconds{1}, stop)) return;
      continue;
    }
    std::shared_ptr<WebSocket> ws(net_.newWebSocket());
    // A stop request wakes a connect or read in progress.
    std::stop_callback closeOnStop(stop, [ws] { ws->close(); });
    auto opened = ws->connect(d.address, limits_.wsConnectTimeout);
    if (!opened) {
      if (stop.stop_requested()) return;
      logf("[{}] {} — retrying", name, opened.error());
      if (!clock_->sleepFor(seconds{5}, stop)) return;
      continue;
    }
    bool current;
    {
      std::lock_guard lock(mu_);
      conns_[name] = ws;
      // The lists changed while this connection opened: the subscription is
      // already stale and watch could not reach it to close it.
      current = generation == listGeneration_;
    }
    std::string ended;  // why the last read failed
    if (current && (!d.subscription || ws->send(*d.subscription))) {
      for (;;) {
        auto msg = ws->read();
        if (!msg) {
          ended = msg.error();
          break;
        }
        onMessage(*msg);
      }
    }
    ws->close();
    {
      std::lock_guard lock(mu_);
      auto it = conns_.find(name);
      if (it != conns_.end() && it->second == ws) conns_.erase(it);
    }
    if (stop.stop_requested()) return;
    // A peer that sends more than a message may hold will do it again on the
    // next connection: that is a failure like a refused connect, not a drop.
    if (ended == kMessageTooLarge) {
      logf("[{}] {} — retrying", name, ended);
      if (!clock_->sleepFor(seconds{5}, stop)) return;
      continue;
    }
    if (!clock_->sleepFor(milliseconds{700}, stop)) return;
  }
}

Dial Feed::coinbaseDial() {
  std::vector<std::string> ids;
  {
    std::lock_guard lock(mu_);
    ids.reserve(cbList_.size());
    for (auto& sym : cbList_) ids.push_back(sym + "-USD");
  }
  if (ids.empty()) return {};
  return {endpoints_.coinbaseWs, coinbaseSubscription(ids)};
}

Dial Feed::binanceDial() {
  std::set<std::string> coins;
  {
    std::lock_guard lock(mu_);
    coins.insert(bnList_.begin(), bnList_.end());
    coins.insert(cbList_.begin(), cbList_.end());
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
  std::string address = endpoints_.binanceWs + "/stream?streams=";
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
