// Particular answer shapes of single exchanges that the common fixtures do not
// show: Kraken's day change, Gemini's joined symbols, Bitstamp's two market lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "loopback.h"
#include "market/exchanges/adapter.h"

namespace tw::test {
namespace {

// Kraken answers no change; it is derived from "o", today's open, and the
// same figure must come out of every operation (market lists read all
// tickers, the bar's quotes read a list or one ticker).
TEST(KrakenAnswer, DayChangeFromTodaysOpenOnEveryPath) {
  ExchangeServer server;
  serve(server, {{"/0/public/AssetPairs", "", R"J({"error":[],"result":{
"XXBTZUSD":{"altname":"XBTUSD","wsname":"XBT/USD","aclass_base":"currency","base":"XXBT","aclass_quote":"currency","quote":"ZUSD","lot":"unit","cost_decimals":5,"pair_decimals":1,"lot_decimals":8,"lot_multiplier":1,"fees":[[0,0.4]],"fees_maker":[[0,0.25]],"fee_volume_currency":"ZUSD","margin_call":80,"margin_stop":40,"ordermin":"0.00005","costmin":"0.5","tick_size":"0.1","status":"online"},
"NEWUSD":{"altname":"NEWUSD","wsname":"NEW/USD","aclass_base":"currency","base":"NEW","aclass_quote":"currency","quote":"ZUSD","lot":"unit","cost_decimals":5,"pair_decimals":4,"lot_decimals":8,"lot_multiplier":1,"ordermin":"1","costmin":"0.5","tick_size":"0.0001","status":"online"}}})J"},
                 {"/0/public/Ticker", "", R"J({"error":[],"result":{
"XXBTZUSD":{"a":["97011.10000","1","1.000"],"b":["97011.00000","3","3.000"],"c":["97011.10000","0.00050000"],"v":["512.40251434","1621.88361025"],"p":["96516.14488","96237.47264"],"t":[22307,61712],"l":["95660.00000","94810.00000"],"h":["97349.90000","97349.90000"],"o":"95833.40000"},
"NEWUSD":{"a":["1.2000","10","10.000"],"b":["1.1000","10","10.000"],"c":["1.1500","5.00000000"],"v":["5.00000000","5.00000000"],"p":["1.1500","1.1500"],"t":[1,1],"l":["1.1500","1.1500"],"h":["1.1500","1.1500"],"o":"0.0000"}}})J"}});
  auto client = clientFor("kraken", server.base());
  const double open = 95833.4, last = 97011.1, change = (last - open) / open * 100;

  auto all = client->fetchAllTickers();
  ASSERT_TRUE(all) << all.error();
  auto some = client->fetchTickers({"BTC/USD", "NEW/USD"});
  ASSERT_TRUE(some) << some.error();
  auto one = client->fetchTicker("BTC/USD");
  ASSERT_TRUE(one) << one.error();
  for (const ex::Ticker* t : {&all->at("BTC/USD"), &some->at("BTC/USD"), &*one}) {
    ASSERT_TRUE(t->percentage && t->open);
    EXPECT_NEAR(*t->percentage, change, 1e-9);
    EXPECT_NEAR(*t->open, open, 1e-9);
  }
  // A pair without a trade today says "o" 0: no open, so no change either.
  for (const ex::Ticker* t : {&all->at("NEW/USD"), &some->at("NEW/USD")}) {
    EXPECT_FALSE(t->open);
    EXPECT_FALSE(t->percentage);
    EXPECT_NEAR(t->last.value_or(0), 1.15, 1e-9);
  }
}

std::string splitOf(const std::vector<std::string>& ids, const std::string& id) {
  for (const auto& [i, base, quote] : ex::splitGeminiSymbols(ids))
    if (i == id) return base + "/" + quote;
  return "(left out)";
}

// Gemini joins base and quote ("paxgusd"). Every stable quote, with bases
// that end in the letters a shorter or longer quote begins with.
TEST(GeminiSymbols, SplitByTheListedCurrencies) {
  struct Case {
    std::vector<std::string> listed;
    std::string id, want;
  } cases[] = {
      {{"btcusd"}, "btcusd", "btc/usd"},
      {{"btcusd", "paxgusd"}, "paxgusd", "paxg/usd"},  // PAX is not listed: not PAX/GUSD
      {{"btcusd", "btcgusd"}, "btcgusd", "btc/gusd"},  // BTC is listed
      {{"ethgusd"}, "ethgusd", "eth/gusd"},            // ETH is a quote, so known
      {{"fetusd", "fetgusd"}, "fetgusd", "fet/gusd"},  // known from a symbol with one reading
      {{"paxgusdt", "paxgusd"}, "paxgusd", "paxg/usd"},
      {{"paxgusdt", "paxgusd"}, "paxgusdt", "paxg/usdt"},
      {{"btcusdt"}, "btcusdt", "btc/usdt"},
      {{"btcusdc"}, "btcusdc", "btc/usdc"},
      {{"fdusdusdt"}, "fdusdusdt", "fdusd/usdt"},
      {{"usdtusd"}, "usdtusd", "usdt/usd"},
      {{"usdcusd"}, "usdcusd", "usdc/usd"},
      {{"gusdusd"}, "gusdusd", "gusd/usd"},
      {{"usdcgusd"}, "usdcgusd", "usdc/gusd"},
      {{"gusdgbp"}, "gusdgbp", "gusd/gbp"},
      {{"xrpusd", "xrprlusd"}, "xrprlusd", "xrp/rlusd"},
      {{"rlusdusd"}, "rlusdusd", "rlusd/usd"},
      {{"rlusdusdc"}, "rlusdusdc", "rlusd/usdc"},
      {{"perlusd"}, "perlusd", "perl/usd"},  // PE is not listed: not PE/RLUSD
      {{"btcusd", "abcxyz"}, "abcxyz", "(left out)"},
  };
  for (const auto& c : cases) EXPECT_EQ(splitOf(c.listed, c.id), c.want) << c.id;
}

TEST(GeminiSymbols, TheClientListsTheSplitMarkets) {
  ExchangeServer server;
  serve(server, {{"/v1/symbols", "", R"J(["btcusd","ethusd","btcgusd","ethgusd","paxgusd","btcusdt","ethusdt","btcusdc","usdcusd","xrpusd","xrprlusd","rlusdusd","solusd","btcgusdperp","ethgusdperp"])J"}});
  auto client = clientFor("gemini", server.base());
  auto loaded = client->loadMarkets();
  ASSERT_TRUE(loaded) << loaded.error();
  std::vector<std::string> want = {"BTC/GUSD", "BTC/USD",  "BTC/USDC",  "BTC/USDT",  "ETH/GUSD", "ETH/USD", "ETH/USDT",
                                   "PAXG/USD", "RLUSD/USD", "SOL/USD", "USDC/USD", "XRP/RLUSD", "XRP/USD"};
  EXPECT_EQ(client->symbols(), want);
}

// Bitstamp lists its markets at /api/v2/markets/ (market_symbol), which
// replaced /api/v2/trading-pairs-info/ (url_symbol); either serves.
TEST(BitstampMarkets, ReadsTheCurrentListAndFallsBackToTheOlder) {
  const std::string current = R"J([{"name":"BTC/USD","market_symbol":"btcusd","base_currency":"BTC","base_decimals":8,"counter_currency":"USD","counter_decimals":0,"minimum_order_value":"10","trading":"Enabled","instant_order_counter_decimals":2,"instant_and_market_orders":"Enabled","description":"Bitcoin / U.S. dollar","market_type":"SPOT"},
{"name":"ETH/EUR","market_symbol":"etheur","base_currency":"ETH","base_decimals":8,"counter_currency":"EUR","counter_decimals":1,"minimum_order_value":"10","trading":"Enabled","instant_order_counter_decimals":2,"instant_and_market_orders":"Enabled","description":"Ether / Euro","market_type":"SPOT"}])J";
  const std::string older = R"J([{"name":"BTC/USD","url_symbol":"btcusd","base_decimals":8,"counter_decimals":0,"instant_order_counter_decimals":2,"minimum_order":"10 USD","trading":"Enabled","instant_and_market_orders":"Enabled","description":"Bitcoin / U.S. dollar","market_type":"SPOT"},
{"name":"ETH/EUR","url_symbol":"etheur","base_decimals":8,"counter_decimals":1,"instant_order_counter_decimals":2,"minimum_order":"10 EUR","trading":"Enabled","instant_and_market_orders":"Enabled","description":"Ether / Euro","market_type":"SPOT"}])J";
  const std::string ticker = R"J({"timestamp":"1700000000","open":"2100","high":"2300","low":"2000","last":"2200","volume":"50","vwap":"2150","bid":"2199","ask":"2201","side":"0","open_24":"2000","percent_change_24":"10.00"})J";
  struct Case {
    const char* what;
    int currentStatus;
    std::string currentBody;
    bool olderServed;
    int olderAsked;
  } cases[] = {
      {"current list", 200, current, true, 0},
      {"current list gone", 404, R"J({"status":"error","reason":"Not found"})J", true, 1},
      {"current list not a list", 200, "<html>maintenance</html>", true, 1},
      {"only the current list", 200, current, false, 0},
  };
  for (const auto& c : cases) {
    ExchangeServer server;
    std::vector<Route> routes = {{"/api/v2/markets/", "", c.currentBody, c.currentStatus},
                                 {"/api/v2/ticker/etheur/", "", ticker}};
    if (c.olderServed) routes.push_back({"/api/v2/trading-pairs-info/", "", older});
    serve(server, routes);
    auto client = clientFor("bitstamp", server.base());
    auto loaded = client->loadMarkets();
    ASSERT_TRUE(loaded) << c.what << ": " << loaded.error();
    EXPECT_EQ(client->symbols(), (std::vector<std::string>{"BTC/USD", "ETH/EUR"})) << c.what;
    EXPECT_EQ(server.count("/api/v2/trading-pairs-info/"), c.olderAsked) << c.what;
    // One market's ticker is asked for by its lower-case symbol.
    auto one = client->fetchTicker("ETH/EUR");
    ASSERT_TRUE(one) << c.what << ": " << one.error();
    EXPECT_NEAR(one->last.value_or(0), 2200, 1e-9);
  }
}

TEST(BitstampMarkets, NeitherListFailsWithTheCurrentListsError) {
  ExchangeServer server;
  serve(server, {{"/api/v2/markets/", "", R"J({"status":"error","reason":"Not found"})J", 404}});
  auto loaded = clientFor("bitstamp", server.base())->loadMarkets();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().rfind("ExchangeError: HTTP 404", 0), 0u) << loaded.error();
}

}  // namespace
}  // namespace tw::test
