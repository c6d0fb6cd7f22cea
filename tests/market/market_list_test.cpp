// The Coinbase market list: rows from the statistics, names from the
// currencies, the minute schedule and the market hook.
#include "market/exchange_poll.h"
#include "stream_fixture.h"

namespace tw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::coinbaseStats;

struct MarketListTest : StreamFixture {
  std::atomic<int> marketCalls{0};

  void SetUp() override {
    StreamFixture::SetUp();
    rest.setBody("/currencies", R"J([{"id":"BTC","name":"Bitcoin","min_size":"0.00000001","status":"online"},
                                    {"ID":"USDC","NAME":"USD Coin"},{"id":"BAD","name":5},"junk",
                                    {"id":"BTC","name":"Bitcoin (dup)"}])J");
    rest.setBody("/products/stats", stats({{"BTC-USD", coinbaseStats("60000", "50000", "100")},
                                           {"BTC-EUR", coinbaseStats("55000", "50000", "100")},
                                           {"USDT-USDC", coinbaseStats("1", "1", "100")},
                                           {"ZERO-USD", coinbaseStats("0", "1", "100")},
                                           {"USDC-USD", coinbaseStats("1.0001", "1", "1000000")},
                                           {"ODD-USD", coinbaseStats("2", "x", "y")},
                                           {"NOLAST-USD", coinbaseStats("NaN", "1", "1")},
                                           {"-USD", coinbaseStats("1", "1", "1")},
                                           {"CASE-USD", R"({"STATS_24HOUR":{"Last":"3","OPEN":"2","Volume":"1"}})"}}));
    makeFeed();
    fd->setOnMarket([this] { ++marketCalls; });
  }

  static std::string stats(std::initializer_list<std::pair<std::string, std::string>> entries) {
    std::string body = "{";
    for (auto& [id, value] : entries) body += (body.size() > 1 ? "," : "") + ("\"" + id + "\":" + value);
    return body + "}";
  }

  // The Coinbase rows: no live quote refreshes them and no other market is wished.
  std::vector<MarketRow> rows() { return fd->market(); }
  std::vector<std::string> symbols() {
    std::vector<std::string> out;
    for (auto& r : rows()) out.push_back(r.S);
    return out;
  }
};

TEST_F(MarketListTest, BuildsRowsFromTheStatistics) {
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  EXPECT_EQ(symbols(), (std::vector<std::string>{"BTC", "CASE", "ODD", "USDC"}));
  auto r = rows();
  EXPECT_EQ(r[0].Nm, "Bitcoin (dup)");  // a later duplicate id overwrites
  EXPECT_EQ(r[0].Px, 60000);
  EXPECT_DOUBLE_EQ(r[0].Chg, 20);
  EXPECT_DOUBLE_EQ(r[0].Amt, 6);
  EXPECT_EQ(r[0].Cat, "");
  EXPECT_EQ(r[0].Ex, "Coinbase");
  EXPECT_EQ(r[0].Set, "USD");
  EXPECT_EQ(r[1].Px, 3);  // keys matched regardless of case
  EXPECT_EQ(r[2].Nm, "ODD");
  EXPECT_EQ(r[2].Chg, 0);  // open unparsable
  EXPECT_EQ(r[2].Amt, 0);  // volume unparsable
  EXPECT_EQ(r[3].Cat, "Stablecoins");
  EXPECT_EQ(r[3].Nm, "USD Coin");
  // A coin watched from now on takes Coinbase's name.
  fd->watch({"USDC"});
  EXPECT_EQ(fd->quote("c:USDC").Name, "USD Coin");
}

TEST_F(MarketListTest, OnceProductsAreKnownOnlyTheirCoinsAreListed) {
  fd->setCoinbaseProducts({"BTC"});
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  EXPECT_EQ(symbols(), (std::vector<std::string>{"BTC"}));
}

TEST_F(MarketListTest, RefreshesEveryMinuteAndKeepsRowsWhenAPassFails) {
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(seconds{59});
  std::this_thread::sleep_for(milliseconds{30});
  EXPECT_EQ(rest.hits("/products/stats"), 1);
  rest.setBody("/products/stats", stats({{"ETH-USD", coinbaseStats("3000", "3000", "10")}}));
  clock->advance(seconds{1});
  ASSERT_TRUE(eventually([&] { return marketCalls == 2; }));
  EXPECT_EQ(symbols(), (std::vector<std::string>{"ETH"}));
  EXPECT_EQ(rest.hits("/currencies"), 1);  // names are fetched once

  for (const char* body : {"{}", "[]", "not json", "{\"ETH-USD\":"}) {
    ASSERT_TRUE(clock->waitForSleepers(1));
    rest.setBody("/products/stats", body);
    int hits = rest.hits("/products/stats");
    clock->advance(seconds{60});
    ASSERT_TRUE(eventually([&] { return rest.hits("/products/stats") == hits + 1; }));
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_EQ(marketCalls, 2) << body;
    EXPECT_EQ(symbols(), (std::vector<std::string>{"ETH"})) << body;
  }
}

TEST_F(MarketListTest, AFailedPassIsCoinbasesStatusUntilAPassSucceeds) {
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_TRUE(ExchangeStatus(*fd).empty());

  rest.setBody("/products/stats", "not json");
  clock->advance(seconds{60});
  ASSERT_TRUE(eventually([&] { return rest.hits("/products/stats") == 2; }));
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_EQ(ExchangeStatus(*fd), (std::map<std::string, std::string>{{"Coinbase", "the market list could not be read"}}));

  rest.setBody("/products/stats", stats({{"ETH-USD", coinbaseStats("3000", "3000", "10")}}));
  clock->advance(seconds{60});
  ASSERT_TRUE(eventually([&] { return marketCalls == 2; }));
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_TRUE(ExchangeStatus(*fd).empty());
}

TEST(CoinbaseStatus, NamesAnUnreachableHost) {
  auto clock = std::make_shared<fake::ManualClock>();
  Endpoints e;
  e.coinbaseRest = "http://127.0.0.1:" + std::to_string(test::refusedPort());
  auto fd = newFeed(Net{systemHttpClient(), nullptr}, clock, e);
  fd->spawn([f = fd.get()](std::stop_token stop) { f->marketLoop(stop); });
  ASSERT_TRUE(clock->waitForSleepers(1));
  auto status = ExchangeStatus(*fd);
  ASSERT_EQ(status.count("Coinbase"), 1u);
  EXPECT_FALSE(status["Coinbase"].empty());
}

TEST_F(MarketListTest, MissingNamesAreAskedForAgainOnTheNextPass) {
  rest.setBody("/currencies", "oops");
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  EXPECT_EQ(rows()[0].Nm, "BTC");
  rest.setBody("/currencies", R"([{"id":"BTC","name":"Bitcoin"}])");
  ASSERT_TRUE(clock->waitForSleepers(1));
  clock->advance(seconds{60});
  ASSERT_TRUE(eventually([&] { return marketCalls == 2; }));
  EXPECT_EQ(rows()[0].Nm, "Bitcoin");
  EXPECT_EQ(rest.hits("/currencies"), 2);
}

TEST_F(MarketListTest, NamesFromCoinbaseNameNewCoinQuotes) {
  rest.setBody("/currencies", R"([{"id":"WIF","name":"dogwifhat"}])");
  spawn(&Feed::marketLoop);
  ASSERT_TRUE(eventually([&] { return marketCalls == 1; }));
  fd->watch({"WIF"});
  EXPECT_EQ(fd->quote("c:WIF").Name, "dogwifhat");
}

TEST(CoinbaseNames, EmptyOnAnyFailure) {
  auto clock = std::make_shared<fake::ManualClock>();
  Endpoints e;
  e.coinbaseRest = "http://127.0.0.1:" + std::to_string(test::refusedPort());
  auto fd = newFeed(Net{systemHttpClient(), nullptr}, clock, e);
  EXPECT_TRUE(fd->coinbaseNames().empty());
}

}  // namespace
}  // namespace tw
