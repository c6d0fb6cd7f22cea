// makeLayout: decks and market rows in, bar lines out.
#include <gtest/gtest.h>

#include "base/globals.h"
#include "deck_builders.h"
#include "decks/layout.h"

namespace tw {
namespace {

using test::alertOn;
using test::crypto;
using test::deck;
using test::row;
using test::rule;
using test::rulePart;
using test::sampleKeys;
using test::symsPart;
using Keys = std::vector<std::string>;

std::vector<LineInfo> layoutOf(std::vector<StudioLine> lines, std::vector<MarketRow> rows = {},
                               bool stocks = false, NewsKeys news = nullptr) {
  return makeLayout(lines, rows, stocks, news);
}

// The shipped program runs with the index line switched off.
struct MakeLayout : ::testing::Test {
  void SetUp() override { indexesOn = false; }
};

void expectSample(const std::vector<LineInfo>& layout) {
  ASSERT_EQ(layout.size(), 1u);
  const LineInfo& l = layout[0];
  EXPECT_EQ(l.Name, "Sample crypto");
  EXPECT_EQ(l.Kind, "crypto");
  EXPECT_EQ(l.Sub, "24/7");
  EXPECT_FALSE(l.Owned);
  EXPECT_EQ(l.Src, 0);
  EXPECT_EQ(l.Bar, 1);
  EXPECT_EQ(l.Sty, 0);
  EXPECT_EQ(l.Keys, sampleKeys());
  EXPECT_TRUE(l.Pins.empty());
}

TEST_F(MakeLayout, SampleLineWhenNoDeckYieldsALine) {
  expectSample(layoutOf({}));
  std::vector<StudioLine> empties;
  for (int slot = 1; slot <= 6; ++slot) empties.push_back(deck(slot, "", ""));
  expectSample(layoutOf(empties));
  // Markets that give no bar line: index decks, odd codes, stocks without a
  // broker, news without headlines, crypto decks without entries.
  expectSample(layoutOf({deck(1, "IX", "Indexes", {"SPX"}), deck(2, "CRX", "x", {"BTC"}), deck(3, "C", "y", {"BTC"}),
                         deck(4, "EQ", "Stocks", {"005930@KRX"}), deck(5, "NW", "News"), crypto(6, {})}));
}

// One crypto deck's keys: the entry forms and the duplicate rules.
TEST_F(MakeLayout, CryptoKeys) {
  struct Case {
    const char* what;
    Keys syms;
    bool both;
    Keys keys;
  } cases[] = {
      {"Coinbase in USD is the stream's coin", {"BTC@Coinbase/USD"}, false, {"c:BTC"}},
      {"the Coinbase exception is case-sensitive", {"BTC@Coinbase/usd"}, false, {"x:coinbase/USD:BTC"}},
      {"unknown exchange", {"BTC@Nowhere/USD"}, false, {"c:BTC"}},
      {"bare coin", {"BTC"}, false, {"c:BTC"}},
      {"exchange without quote currency", {"BTC@Binance"}, false, {"c:BTC"}},
      {"base upper-cased, exchange by name", {"eth@Crypto.com/usdt"}, false, {"x:cryptocom/USDT:ETH"}},
      {"exchange id works too", {"SOL@binanceus/USD"}, false, {"x:binanceus/USD:SOL"}},
      {"merge: a coin shows once",
       {"btc@Coinbase/USD", "ETH@Binance/USDT", "BTC@Binance/USDT"},
       false,
       {"c:BTC", "x:binance/USDT:ETH"}},
      {"show both: once per market",
       {"btc@Coinbase/USD", "ETH@Binance/USDT", "BTC@Binance/USDT"},
       true,
       {"c:BTC", "x:binance/USDT:ETH", "x:binance/USDT:BTC"}},
      {"show both: a bare coin after a market form is a duplicate", {"BTC@Binance/USDT", "BTC"}, true,
       {"x:binance/USDT:BTC"}},
      {"show both: a market form after a bare coin is kept", {"BTC", "BTC@Binance/USDT"}, true,
       {"c:BTC", "x:binance/USDT:BTC"}},
      {"show both: the same entry twice", {"BTC@Upbit/KRW", "BTC@Upbit/KRW"}, true, {"x:upbit/KRW:BTC"}},
      {"empty bases are skipped", {"@Coinbase/USD", "", "ADA"}, false, {"c:ADA"}},
  };
  for (const auto& c : cases) {
    auto layout = layoutOf({crypto(2, c.syms, c.both)});
    ASSERT_EQ(layout.size(), 1u) << c.what;
    EXPECT_EQ(layout[0].Keys, c.keys) << c.what;
    EXPECT_TRUE(layout[0].Owned) << c.what;
    EXPECT_EQ(layout[0].Kind, "crypto");
    EXPECT_EQ(layout[0].Sub, "24/7");
    EXPECT_EQ(layout[0].Name, "Deck 2");
    EXPECT_EQ(layout[0].Src, 2);
  }
}

TEST_F(MakeLayout, ACryptoDeckOfOnlyEmptyBasesStillHasItsLine) {
  auto layout = layoutOf({crypto(1, {"@Binance/USDT", "@"})});
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_TRUE(layout[0].Owned);
  EXPECT_TRUE(layout[0].Keys.empty());
}

TEST_F(MakeLayout, AlertRulesPinCoinsThatAreNotOnTheLine) {
  StudioLine l = crypto(2, {"btc@Coinbase/USD", "ETH@Binance/USDT", "BTC@Binance/USDT"});
  l.Alerts = {alertOn("SOL"), alertOn("ETH"), alertOn("*"), alertOn(""), alertOn("sui@Upbit/KRW")};
  auto layout = layoutOf({l});
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].Keys, (Keys{"c:BTC", "x:binance/USDT:ETH", "c:SOL", "x:upbit/KRW:SUI"}));
  EXPECT_EQ(layout[0].Pins, (Keys{"c:SOL", "x:upbit/KRW:SUI"}));

  // An alert alone makes a line, all of it pinned.
  StudioLine only = crypto(1, {});
  only.Alerts = {alertOn("DOGE")};
  auto alone = layoutOf({only});
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].Keys, Keys{"c:DOGE"});
  EXPECT_EQ(alone[0].Pins, Keys{"c:DOGE"});
}

TEST_F(MakeLayout, PinsAreLeftOutOfTheJsonWhenEmpty) {
  StudioLine l = crypto(1, {"BTC"});
  Json plain = layoutOf({l})[0];
  EXPECT_FALSE(plain.contains("pins"));
  EXPECT_EQ(plain.dump(),
            R"({"name":"Deck 1","kind":"crypto","sub":"24/7","keys":["c:BTC"],"owned":true,"src":1,"bar":1,"sty":0})");
  l.Alerts = {alertOn("ETH")};
  Json pinned = layoutOf({l})[0];
  EXPECT_EQ(pinned["pins"], Json::array({"c:ETH"}));
}

// Which bar and style each deck's line gets.
TEST_F(MakeLayout, BarsAndStyles) {
  struct Case {
    const char* what;
    std::vector<int64_t> slots;
    // (slot, bar, sty) of each resulting line, in layout order.
    std::vector<std::array<int64_t, 3>> lines;
  } cases[] = {
      {"slot 5 alone is bar 2's first line", {5}, {{5, 2, 3}}},
      {"slot 4 before slot 5", {5, 4}, {{4, 2, 3}, {5, 2, 4}}},
      {"both bars", {6, 1, 3, 4}, {{1, 1, 0}, {3, 1, 1}, {4, 2, 3}, {6, 2, 4}}},
      {"slot 7 and slot 0 go to bar 1", {7, 0}, {{0, 1, 0}, {7, 1, 1}}},
      {"negative slot goes to bar 1", {-4}, {{-4, 1, 0}}},
      {"a fourth line for bar 1 is dropped", {1, 2, 3, 9}, {{1, 1, 0}, {2, 1, 1}, {3, 1, 2}}},
      {"a fourth line for bar 2 is dropped", {4, 5, 6, 6, 1}, {{1, 1, 0}, {4, 2, 3}, {5, 2, 4}, {6, 2, 5}}},
      {"extreme slot numbers", {INT64_MIN, INT64_MAX}, {{INT64_MIN, 1, 0}, {INT64_MAX, 1, 1}}},
  };
  for (const auto& c : cases) {
    std::vector<StudioLine> lines;
    for (int64_t s : c.slots) lines.push_back(crypto(s, {"BTC"}));
    auto layout = layoutOf(lines);
    ASSERT_EQ(layout.size(), c.lines.size()) << c.what;
    for (size_t i = 0; i < layout.size(); ++i) {
      EXPECT_EQ(layout[i].Src, c.lines[i][0]) << c.what << " #" << i;
      EXPECT_EQ(layout[i].Bar, c.lines[i][1]) << c.what << " #" << i;
      EXPECT_EQ(layout[i].Sty, c.lines[i][2]) << c.what << " #" << i;
    }
  }
}

TEST_F(MakeLayout, SortsTheGivenLinesBySlot) {
  std::vector<StudioLine> lines = {crypto(3, {"A"}), crypto(1, {"B"}), crypto(2, {"C"})};
  auto layout = makeLayout(lines, {}, false, nullptr);
  EXPECT_EQ(lines[0].Line, 1);
  EXPECT_EQ(lines[1].Line, 2);
  EXPECT_EQ(lines[2].Line, 3);
  EXPECT_EQ(layout[0].Keys, Keys{"c:B"});
}

TEST_F(MakeLayout, RulesArePickedFromMarketRowsOnceThereAreRows) {
  StudioLine l = crypto(1, {"OLD@Coinbase/USD"});
  l.Parts = {symsPart({"ADA"}), rulePart(rule("amt", 2)), rulePart(rule("los", 1, "Upbit", "KRW"))};
  std::vector<MarketRow> rows = {row("A", 5, 1), row("B", 9, 2), row("C", 9, 3), row("D", 1, -4),
                                 row("E", 1, -9, "Upbit", "KRW"), row("F", 1, 2, "Upbit", "KRW")};
  // Without rows the studio's own list stands.
  EXPECT_EQ(layoutOf({l})[0].Keys, Keys{"c:OLD"});
  // With rows: parts in order, the rule's picks on the rule's market.
  EXPECT_EQ(layoutOf({l}, rows)[0].Keys, (Keys{"c:ADA", "c:B", "c:C", "x:upbit/KRW:E"}));

  // Conditions, skip and the stablecoin rule go through pick.
  Rule r = rule("chg", -1);
  r.Conds = {Cond{"amt", "≥", 5}};
  r.Skip = {"C"};
  StudioLine conds = crypto(1, {});
  conds.Parts = {rulePart(r)};
  EXPECT_EQ(layoutOf({conds}, rows)[0].Keys, (Keys{"c:B", "c:A"}));

  // A deck without parts keeps its list even when rows exist.
  EXPECT_EQ(layoutOf({crypto(1, {"XRP"})}, rows)[0].Keys, Keys{"c:XRP"});
}

TEST_F(MakeLayout, StockDecksNeedABroker) {
  StudioLine s = deck(4, "EQ", "My stocks", {"005930@KRX", "AAPL", "005930@KRX", "@NASDAQ", "MSFT@NYSE"});
  expectSample(layoutOf({s}, {}, false));
  auto layout = layoutOf({s}, {}, true);
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].Keys, (Keys{"s:005930", "s:AAPL", "s:MSFT"}));
  EXPECT_EQ(layout[0].Kind, "stock");
  EXPECT_EQ(layout[0].Sub, "BROKER");
  EXPECT_EQ(layout[0].Bar, 2);
  EXPECT_EQ(layout[0].Sty, 3);
  EXPECT_TRUE(layout[0].Owned);
}

TEST_F(MakeLayout, NewsDecksTakeThePickedHeadlines) {
  StudioLine n = deck(2, "NW", "Headlines");
  n.Parts = {test::newsPart({"one", "two"}, "rate"), symsPart({"BTC"}), test::newsPart({"three"})};
  std::vector<std::pair<size_t, std::string>> asked;
  NewsKeys picker = [&](const std::vector<NewsFeed>& feeds, const std::string& kw) {
    asked.emplace_back(feeds.size(), kw);
    if (feeds.size() == 2) return Keys{"n:a", "n:b"};
    return Keys{"n:b", "n:c"};
  };
  auto layout = layoutOf({n}, {}, false, picker);
  ASSERT_EQ(layout.size(), 1u);
  EXPECT_EQ(layout[0].Keys, (Keys{"n:a", "n:b", "n:c"}));
  EXPECT_EQ(layout[0].Kind, "news");
  EXPECT_EQ(layout[0].Sub, "NEWS");
  EXPECT_EQ(asked, (std::vector<std::pair<size_t, std::string>>{{2, "rate"}, {1, ""}}));

  // No picker, or no headlines yet: no news line.
  expectSample(layoutOf({n}));
  expectSample(layoutOf({n}, {}, false, [](const std::vector<NewsFeed>&, const std::string&) { return Keys{}; }));
}

TEST_F(MakeLayout, IndexLineOnlyWhenSwitchedOn) {
  expectSample(layoutOf({}));
  indexesOn = true;
  auto withIndexes = layoutOf({});
  auto bar2Only = layoutOf({crypto(4, {"BTC"})});
  auto full = layoutOf({crypto(1, {"A"}), crypto(2, {"B"}), crypto(3, {"C"})});
  indexesOn = false;
  ASSERT_EQ(withIndexes.size(), 2u);
  EXPECT_EQ(withIndexes[1].Name, "Indexes");
  EXPECT_EQ(withIndexes[1].Kind, "index");
  EXPECT_EQ(withIndexes[1].Sub, "DEMO");
  EXPECT_FALSE(withIndexes[1].Owned);
  EXPECT_EQ(withIndexes[1].Sty, 1);
  EXPECT_EQ(withIndexes[1].Keys,
            (Keys{"i:SPX", "i:NDX", "i:DOW", "i:VIX", "i:US10Y", "i:DXY", "i:GOLD", "i:OIL", "i:KOSPI", "i:NIKKEI"}));
  EXPECT_EQ(bar2Only.size(), 1u);  // the last line is on bar 2
  EXPECT_EQ(full.size(), 3u);
}

TEST(LayoutLists, CoinsAreTheCoinKeysOnceInOrder) {
  std::vector<LineInfo> layout(2);
  layout[0].Keys = {"c:ETH", "x:binance/USDT:BTC", "c:BTC", "s:AAPL"};
  layout[1].Keys = {"c:SOL", "c:ETH", "n:1", "c:"};
  EXPECT_EQ(layoutCoins(layout), (Keys{"ETH", "BTC", "SOL", ""}));
}

TEST(LayoutLists, StocksAreNamedFromTheirDecks) {
  StudioLine a = deck(4, "EQ", "A", {"005930@KRX", "AAPL", "000000@KRX", "TSLA@", "NOTSHOWN@NYSE"});
  a.Names = {{"005930", "samsung"}, {"AAPL", "Apple"}, {"000000", ""}};
  StudioLine b = deck(5, "EQ", "B", {"AAPL@NYSE", "IBM@NYSE"});
  StudioLine c = deck(1, "CR", "C", {"IBM@NYSE"});
  std::vector<LineInfo> layout(1);
  layout[0].Keys = {"s:IBM", "s:005930", "s:AAPL", "s:000000", "s:TSLA"};
  auto stocks = layoutStocks(layout, {c, a, b});
  ASSERT_EQ(stocks.size(), 5u);
  EXPECT_EQ(stocks[0], (StockSym{"005930", "KRX", "Samsung Elec"}));
  EXPECT_EQ(stocks[1], (StockSym{"AAPL", "NASDAQ", "Apple"}));
  EXPECT_EQ(stocks[2], (StockSym{"000000", "KRX", "000000"}));
  EXPECT_EQ(stocks[3], (StockSym{"TSLA", "NASDAQ", "TSLA"}));
  EXPECT_EQ(stocks[4], (StockSym{"IBM", "NYSE", "IBM"}));
}

}  // namespace
}  // namespace tw
