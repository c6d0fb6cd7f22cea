#pragma once
// A quote store wired to loopback Coinbase and Binance servers, the real
// HTTP and WebSocket clients and a manual clock, with the log captured.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "base/log.h"
#include "market/feed.h"
#include "platform/fake/manual_clock.h"
#include "support/crypto_messages.h"
#include "support/crypto_rest_server.h"
#include "support/loopback_endpoints.h"
#include "support/loopback_socket.h"
#include "support/crypto_ws_server.h"

namespace tw {

struct StreamFixture : ::testing::Test {
  test::CoinbaseRestServer rest;
  test::CryptoWsServer cbWs;
  test::CryptoWsServer bnWs;
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::shared_ptr<Feed> fd;
  std::mutex logMu;
  std::vector<std::string> logs;

  void SetUp() override {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(logMu);
      logs.emplace_back(line);
    });
    // Coinbase confirms each subscription as the real feed does.
    cbWs.onText([](const std::string& msg) {
      return std::vector<std::string>{test::coinbaseSubscriptions(test::subscribedProducts(msg))};
    });
  }

  void TearDown() override {
    fd.reset();  // stops the workers before the servers go
    setLogSink(nullptr);
  }

  Endpoints endpoints() {
    Endpoints e = test::loopbackEndpoints();
    e.coinbaseRest = rest.url();
    e.coinbaseWs = cbWs.url();
    e.binanceWs = bnWs.url();
    return e;
  }

  void makeFeed(Endpoints e) {
    Net net{systemHttpClient(), [] { return systemWebSocket(); }};
    fd = newFeed(net, clock, std::move(e));
    fd->setLimits({.wsConnectTimeout = std::chrono::milliseconds{2000}});
  }
  void makeFeed() { makeFeed(endpoints()); }

  template <typename F>
  void spawn(F worker) {
    fd->spawn([f = fd.get(), worker](std::stop_token stop) { (f->*worker)(stop); });
  }

  // Waits in real time, without moving the clock.
  template <typename P>
  bool eventually(P pred, int ms = 8000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{ms};
    while (std::chrono::steady_clock::now() < until) {
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
    return pred();
  }

  // Moves the clock on in small steps until pred holds.
  template <typename P>
  bool runUntil(P pred, Millis step = Millis{100}, int ms = 10000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds{ms};
    while (std::chrono::steady_clock::now() < until) {
      if (pred()) return true;
      clock->advance(step);
      std::this_thread::sleep_for(std::chrono::milliseconds{3});
    }
    return pred();
  }

  std::vector<std::string> logLines() {
    std::lock_guard lock(logMu);
    return logs;
  }
  std::string allLogs() {
    std::string out;
    for (auto& l : logLines()) out += l;
    return out;
  }
  int logsContaining(const std::string& text) {
    int n = 0;
    for (auto& l : logLines()) n += l.find(text) != std::string::npos;
    return n;
  }

  bool productsLoaded() { return fd->coinbaseProductsKnown(); }
  // The product loader has also re-aimed the streams (it clears the lists
  // when it stores the products, then watches every coin).
  bool loaderDone() {
    auto lists = fd->streamLists();
    return fd->coinbaseProductsKnown() && !(lists.coinbase.empty() && lists.binance.empty());
  }

  std::string lastSubscription() {
    auto r = cbWs.received();
    return r.empty() ? "" : r.back();
  }
  std::string lastBinanceTarget() {
    auto t = bnWs.targets();
    return t.empty() ? "" : t.back();
  }

  std::string products(std::initializer_list<std::string> entries) {
    std::string body = "[";
    for (auto& e : entries) body += (body.size() > 1 ? "," : "") + e;
    return body + "]";
  }

  static constexpr const char* kCbBtc = R"({"channels":["ticker"],"product_ids":["BTC-USD"],"type":"subscribe"})";

  // Coinbase lists BTC and ETH against the dollar; SOL only against EUR.
  void serveProducts() {
    rest.setBody("/products", products({test::coinbaseProduct("BTC", "USD"), test::coinbaseProduct("ETH", "USD"),
                                        test::coinbaseProduct("SOL", "EUR")}));
  }

  // Starts every worker and settles on BTC (Coinbase) and SOL (Binance only).
  void startOnBtcAndSol() {
    serveProducts();
    makeFeed();
    fd->start();
    ASSERT_TRUE(eventually([&] { return loaderDone(); }));
    fd->watch({"BTC", "SOL"});
    ASSERT_TRUE(runUntil([&] {
      return lastSubscription() == kCbBtc && cbWs.openCount() == 1 &&
             lastBinanceTarget() == "/stream?streams=btcusdt@ticker/solusdt@ticker" && bnWs.openCount() == 1;
    })) << "coinbase: " << lastSubscription() << " open " << cbWs.openCount() << "; binance: " << lastBinanceTarget()
        << " open " << bnWs.openCount() << "; log:\n" << allLogs();
  }

  double price(const char* key) { return fd->quote(key).Price; }
  std::string source(const char* key) { return fd->quote(key).Ex; }
};

}  // namespace tw
