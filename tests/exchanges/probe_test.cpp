// The exchange-probe tool against a loopback exchange.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "fixtures.h"
#include "platform/json.h"
#include "support/exchange_server.h"

namespace tw::test {
namespace {

struct ProbeRun {
  int status = -1;
  std::string out;
};

ProbeRun runProbe(const std::string& args) {
#ifdef EXCHANGE_PROBE
  ProbeRun r;
  FILE* p = popen((std::string(EXCHANGE_PROBE) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
#else
  (void)args;
  return {};
#endif
}

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef EXCHANGE_PROBE
    GTEST_SKIP() << "the probe is not built in this configuration";
#endif
    for (const auto& c : exchangeCases())
      if (c.id == "binance")
        for (const auto& r : c.routes)
          server.on(r.path, [routes = c.routes, path = r.path](const std::string& target) {
            std::string query = target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
            for (const auto& x : routes)
              if (x.path == path && (x.query.empty() || query.find(x.query) != std::string::npos))
                return Answer{x.status, x.body};
            return Answer{404, "{}"};
          });
  }
  ExchangeServer server;
};

TEST_F(ProbeTest, LoadListsTheMarkets) {
  ProbeRun r = runProbe("--base-url " + server.base() + " binance load");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"markets":["BTC/USDT","ETH/BTC"]})"));
  // The path is kept, only scheme, host and port are replaced.
  EXPECT_EQ(server.targets().at(0), "/api/v3/exchangeInfo?permissions=SPOT");
}

TEST_F(ProbeTest, TickersAllAndOne) {
  ProbeRun some = runProbe("--base-url " + server.base() + "/ binance tickers BTC/USDT NOPE/USD");
  ASSERT_EQ(some.status, 0) << some.out;
  EXPECT_EQ(Json::parse(some.out), Json::parse(R"({"tickers":{"BTC/USDT":{"last":60000.0,"open":50000.0,
      "high":61000.0,"low":49000.0,"baseVolume":100.0,"quoteVolume":5500000.0,"percentage":20.0}}})"));
  ProbeRun all = runProbe("--base-url=" + server.base() + " binance all");
  ASSERT_EQ(all.status, 0) << all.out;
  auto j = Json::parse(all.out);
  EXPECT_EQ(j["tickers"].size(), 2u);
  EXPECT_TRUE(j["tickers"].contains("ETH/BTC"));
  ProbeRun one = runProbe("--base-url " + server.base() + " binance ticker BTC/USDT");
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_EQ(Json::parse(one.out)["tickers"]["BTC/USDT"]["last"], 60000.0);
}

TEST_F(ProbeTest, AbsentFiguresAreNull) {
  ExchangeServer gemini;
  for (const auto& c : exchangeCases())
    if (c.id == "gemini")
      for (const auto& r : c.routes) gemini.on(r.path, r.body);
  ProbeRun r = runProbe("--base-url " + gemini.base() + " gemini tickers BTC/USD");
  ASSERT_EQ(r.status, 0) << r.out;
  auto t = Json::parse(r.out)["tickers"]["BTC/USD"];
  EXPECT_EQ(t["last"], 60000.0);
  EXPECT_TRUE(t["open"].is_null());
  EXPECT_TRUE(t["baseVolume"].is_null());
  EXPECT_NEAR(t["percentage"].get<double>(), 20, 1e-9);
}

TEST_F(ProbeTest, ErrorsPrintAnErrorObjectAndExitOne) {
  struct Case {
    std::string args, mentions;
  } cases[] = {
      {"--base-url " + server.base() + " binance ticker NOPE/USD", "BadSymbol"},
      {"--base-url " + unreachableBase() + " binance load", "NetworkError"},
      {"--base-url " + server.base() + " nosuchexchange load", "unknown exchange"},
      {"binance", "usage"},
      {"--base-url " + server.base() + " binance fly", "usage"},
      {"--base-url " + server.base() + " bitflyer tickers BTC/JPY", ""},
  };
  for (const auto& c : cases) {
    ProbeRun r = runProbe(c.args);
    EXPECT_EQ(r.status, 1) << c.args << " → " << r.out;
    auto j = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object() && j.contains("error")) << r.out;
    EXPECT_EQ(j.size(), 1u);
    EXPECT_NE(j["error"].get<std::string>().find(c.mentions), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace tw::test
