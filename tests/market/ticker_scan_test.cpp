// Reading ticker messages: well-formed and malformed JSON, wrong types,
// missing fields and numbers written as odd text.
#include <gtest/gtest.h>

#include "market/ticker_scan.h"
#include "support/crypto_messages.h"

namespace tw {
namespace {

TEST(ParseDecimal, AcceptsDecimalTextOnly) {
  struct Case {
    const char* text;
    std::optional<double> want;
  } cases[] = {
      {"65000.12", 65000.12}, {"0", 0.0},        {"-1.5", -1.5},     {"+2", 2.0},     {"1e3", 1000.0},
      {"1.5E-2", 0.015},      {".5", 0.5},       {"5.", 5.0},        {"007", 7.0},    {"", std::nullopt},
      {" 1", std::nullopt},   {"1 ", std::nullopt}, {"NaN", std::nullopt}, {"nan", std::nullopt},
      {"Inf", std::nullopt},  {"-inf", std::nullopt}, {"0x1p3", std::nullopt}, {"1e999", std::nullopt},
      {"1,5", std::nullopt},  {"1_000", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt},
      {"-", std::nullopt},    {".", std::nullopt},  {"12abc", std::nullopt}, {"١٢", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(parseDecimal(c.text), c.want) << c.text;
}

TEST(IsJson, ChecksTheWholeText) {
  for (const char* good : {"{}", " [1, 2.5e3, -0, true, false, null, \"a\\u00e9\\n\"] ", "{\"a\":{\"b\":[{}]}}",
                           "\"\\ud83d\\ude00\"", "0"}) {
    EXPECT_TRUE(isJson(good)) << good;
  }
  for (const char* bad : {"", "{", "{\"a\"}", "{\"a\":1,}", "[1,]", "01", "1.", "-", "tru", "{\"a\":1}x",
                          "\"unterminated", "\"\\x\"", "\"tab\there\"", "{'a':1}", "[1 2]", "NaN", "\"\\u12\""}) {
    EXPECT_FALSE(isJson(bad)) << bad;
  }
  EXPECT_FALSE(isJson(std::string(10000, '[') + std::string(10000, ']')));  // too deep, refused without recursion blow-up
}

TEST(CoinbaseTicker, ReadsTheRealMessage) {
  std::string scratch;
  auto t = parseCoinbaseTicker(test::coinbaseTicker("BTC-USD", "65000", "64000", "66000.5", "63000", "1234.5"),
                               scratch);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->symbol, "BTC");
  EXPECT_EQ(t->price, 65000);
  EXPECT_EQ(t->open, 64000);
  EXPECT_EQ(t->high, 66000.5);
  EXPECT_EQ(t->low, 63000);
  EXPECT_EQ(t->volume, 1234.5);
}

TEST(CoinbaseTicker, BadInputIsIgnoredOrReadAsZero) {
  struct Case {
    std::string msg;
    bool tick;
    std::string symbol;
    double price;
  } cases[] = {
      {"not json", false, "", 0},
      {R"({"type":"ticker","product_id":"BTC-USD","price":"1")", false, "", 0},  // cut short
      {R"({"type":"ticker","product_id":"BTC-USD","price":"1"} trailing)", false, "", 0},
      {R"(["ticker"])", false, "", 0},
      {R"({"type":"subscriptions","channels":[{"name":"ticker","product_ids":["BTC-USD"]}]})", false, "", 0},
      {R"({"type":"heartbeat","product_id":"BTC-USD"})", false, "", 0},
      {R"({"type":5,"product_id":"BTC-USD","price":"1"})", false, "", 0},
      {R"({"product_id":"BTC-USD","price":"1"})", false, "", 0},
      {R"({"type":"ticker","price":"1"})", true, "", 1},
      {R"({"type":"ticker","product_id":7,"price":"1"})", true, "", 1},
      {R"({"type":"ticker","product_id":"BTC-USD","price":65000})", true, "BTC", 0},  // a number, not text
      {R"({"type":"ticker","product_id":"BTC-USD","price":"NaN"})", true, "BTC", 0},
      {R"({"type":"ticker","product_id":"BTC-USD","price":"1e400"})", true, "BTC", 0},
      {R"({"type":"ticker","product_id":"BTC-USD","price":"  5"})", true, "BTC", 0},
      {R"({"type":"ticker","product_id":"BTC-USD","price":null})", true, "BTC", 0},
      {R"({"type":"ticker","product_id":"BTC-EUR","price":"1"})", true, "BTC-EUR", 1},
      {R"({"type":"ticker","product_id":"-USD","price":"1"})", true, "", 1},
      {R"({"type":"ticker","product_id":"USD","price":"1"})", true, "USD", 1},
      {R"({"type":"ticker","product_id":"X-USD","price":"1"})", true, "X", 1},
      {R"({"type":"ticker","product_id":"B\u0054C-USD","price":"2"})", true, "BTC", 2},  // escaped text
      {R"({"t\u0079pe":"ticker","product_id":"BTC-USD","price":"3"})", true, "BTC", 3},   // escaped key
      {R"({"type":"ticker","product_id":"BTC-USD","price":"1","price":"4"})", true, "BTC", 4},
      {R"({"type":"ticker","product_id":"BTC-USD","nested":{"a":[1,{"b":null}]},"price":"5"})", true, "BTC", 5},
  };
  for (auto& c : cases) {
    std::string scratch;
    auto t = parseCoinbaseTicker(c.msg, scratch);
    ASSERT_EQ(t.has_value(), c.tick) << c.msg;
    if (!t) continue;
    EXPECT_EQ(t->symbol, c.symbol) << c.msg;
    EXPECT_EQ(t->price, c.price) << c.msg;
  }
}

TEST(BinanceTicker, ReadsTheRealMessage) {
  std::string scratch;
  auto t = parseBinanceTicker(test::binanceTicker("ETHUSDT", "3000.5", "2900", "3100", "2800", "99.5"), scratch);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->symbol, "ETH");
  EXPECT_EQ(t->price, 3000.5);
  EXPECT_EQ(t->open, 2900);
  EXPECT_EQ(t->high, 3100);
  EXPECT_EQ(t->low, 2800);
  EXPECT_EQ(t->volume, 99.5);
}

TEST(BinanceTicker, BadInputIsIgnoredOrReadAsZero) {
  struct Case {
    std::string msg;
    bool tick;
    std::string symbol;
    double price;
  } cases[] = {
      {"", false, "", 0},
      {"null", false, "", 0},
      {R"({"data":{"s":"BTCUSDT","c":"1"}})", true, "BTC", 1},
      {R"({"stream":"btcusdt@ticker","data":{"s":"BTCUSDT","c":"1","C":1,"O":2,"L":-3}})", true, "BTC", 1},
      {R"({"data":{"s":"BTCUSDT","c":1}})", false, "", 0},        // text field as a number
      {R"({"data":{"s":"BTCUSDT","c":"1","C":"1"}})", false, "", 0},  // integer field as text
      {R"({"data":{"s":"BTCUSDT","c":"1","C":1.5}})", false, "", 0},
      {R"({"data":{"s":"BTCUSDT","c":"1","C":99999999999999999999}})", false, "", 0},
      {R"({"data":{"s":"BTCUSDT","c":"1","C":null,"c":null}})", true, "BTC", 0},
      {R"({"data":{"s":"","c":"1"}})", false, "", 0},
      {R"({"data":{"c":"1"}})", false, "", 0},
      {R"({"data":null})", false, "", 0},
      {R"({"data":[1]})", false, "", 0},
      {R"({"data":{"S":"BTCUSDT","s":"ETHUSDT","c":"2"}})", true, "ETH", 2},  // keys match exactly
      {R"({"data":{"s":"USDT","c":"2"}})", true, "", 2},
      {R"({"data":{"s":"SDT","c":"2"}})", true, "SDT", 2},
      {R"({"data":{"s":"XUSDT","c":"2"}})", true, "X", 2},
      {R"({"data":{"s":"BTCBUSD","c":"2"}})", true, "BTCBUSD", 2},
      {R"({"data":{"s":"BTCUSDT","c":"odd"}})", true, "BTC", 0},
      {R"({"data":{"s":"BTCUSDT","c":"1"}})" + std::string(" x"), false, "", 0},
      {R"({"s":"BTCUSDT","c":"1"})", false, "", 0},  // not a combined-stream message
  };
  for (auto& c : cases) {
    std::string scratch;
    auto t = parseBinanceTicker(c.msg, scratch);
    ASSERT_EQ(t.has_value(), c.tick) << c.msg;
    if (!t) continue;
    EXPECT_EQ(t->symbol, c.symbol) << c.msg;
    EXPECT_EQ(t->price, c.price) << c.msg;
  }
}

TEST(BinanceTicker, EscapedSymbolSurvivesTheScan) {
  std::string scratch;
  auto t = parseBinanceTicker(R"({"data":{"s":"\u0042TCUSDT","c":"7"}})", scratch);
  ASSERT_TRUE(t);
  EXPECT_EQ(std::string(t->symbol), "BTC");
}

}  // namespace
}  // namespace tw
