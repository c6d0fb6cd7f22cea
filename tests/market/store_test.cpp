// The quote store on its own: keys, the Quote record, watch, set and the
// source rule, take, news and index values.
#include <gtest/gtest.h>

#include "market/feed.h"
#include "support/feed_access.h"
#include "platform/fake/manual_clock.h"

namespace tw {
namespace {

using std::chrono::seconds;

// A connection that only counts how often it was closed.
class CountingSocket final : public WebSocket {
 public:
  Result<void> connect(const std::string&, std::chrono::milliseconds) override { return {}; }
  Result<void> send(const std::string&) override { return {}; }
  Result<std::string> read() override { return fail("not connected"); }
  void close() override { ++closes; }
  std::atomic<int> closes{0};
};

struct StoreTest : ::testing::Test {
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::shared_ptr<Feed> fd = newFeed(Net{}, clock, Endpoints{});

  std::vector<std::string> cbList() { return fd->streamLists().coinbase; }
  std::vector<std::string> bnList() { return fd->streamLists().binance; }
  // Coinbase's product list as if loaded: these coins trade against USD.
  void setCbHas(std::initializer_list<const char*> coins) {
    TextSet has;
    for (auto* c : coins) has.insert(c);
    fd->setCoinbaseProducts(std::move(has));
  }
  std::pair<std::shared_ptr<CountingSocket>, std::shared_ptr<CountingSocket>> openConns() {
    auto cb = std::make_shared<CountingSocket>();
    auto bn = std::make_shared<CountingSocket>();
    FeedAccess::addConnection(*fd, "coinbase", cb);
    FeedAccess::addConnection(*fd, "binance", bn);
    return {cb, bn};
  }
};

using Strings = std::vector<std::string>;

TEST_F(StoreTest, NewFeedHoldsTheIndexesAndWatchesTheSampleCoins) {
  Quote spx = fd->quote("i:SPX");
  EXPECT_EQ(spx.Kind, "index");
  EXPECT_EQ(spx.Disp, "S&P 500");
  EXPECT_EQ(spx.Tag, "US");
  EXPECT_EQ(fd->quote("i:OIL").Tag, "WTI $/bbl");
  EXPECT_EQ(fd->quote("i:NIKKEI").Name, "Nikkei 225");
  Strings sorted = {"ADA", "AVAX", "BNB", "BTC", "DOGE", "DOT", "ETH", "LINK", "SOL", "XRP"};
  EXPECT_EQ(cbList(), sorted);
  EXPECT_EQ(bnList(), sorted);
  EXPECT_EQ(fd->quote("c:AVAX").Name, "Avalanche");
  EXPECT_TRUE(fd->take().empty());
}

TEST_F(StoreTest, KeysResolveByTheirPrefix) {
  fd->set("BTC", "Coinbase", "USD", true, 65000, 64000, 0, 0, 0);
  EXPECT_EQ(fd->quote("BTC"), fd->quote("c:BTC"));
  EXPECT_EQ(fd->quote("BTC").Price, 65000);
  Quote x;
  x.Kind = "crypto";
  x.Sym = "BTC";
  x.Price = 90000000;
  fd->setExchangeQuotes({{"x:upbit/KRW:BTC", x}});
  EXPECT_EQ(fd->quote("x:upbit/KRW:BTC").Price, 90000000);
  EXPECT_EQ(fd->quote("upbit/KRW:BTC").Kind, "");  // only the whole key finds it
  EXPECT_EQ(fd->quote("c:btc").Kind, "");         // keys are case-sensitive
  EXPECT_EQ(fd->quote("c:BTC").Price, 65000);
  struct Case {
    const char* key;
    const char* sym;
  } unknown[] = {{"x:binance/USDT:PEPE", "PEPE"}, {"nothing", "nothing"}, {"s:AAPL", "AAPL"},
                 {"n:42", "42"}, {"c", "c"}, {"", ""}};
  for (auto& c : unknown) {
    Quote q = fd->quote(c.key);
    EXPECT_EQ(q.Sym, c.sym) << c.key;
    EXPECT_EQ(q.Kind, "") << c.key;
    EXPECT_EQ(q.Price, 0) << c.key;
  }
}

TEST_F(StoreTest, QuoteJsonKeepsFieldOrderAndLeavesOutPinWhenFalse) {
  Quote q;
  q.Kind = "crypto";
  q.Sym = "BTC";
  q.Price = 1.5;
  q.Ts = 7;
  Json j = q;
  EXPECT_EQ(j.dump(),
            R"({"line":0,"kind":"crypto","sym":"BTC","disp":"","tag":"","name":"","price":1.5,"open":0.0,)"
            R"("high":0.0,"low":0.0,"vol":0.0,"chg":0.0,"ex":"","ccy":"","ts":7})");
  q.Pin = true;
  q.Line = 3;
  j = q;
  EXPECT_EQ(j.back(), true);
  EXPECT_EQ(j.items().begin().key(), "line");
  EXPECT_EQ(j.get<Quote>(), q);
}

TEST_F(StoreTest, CoinbaseTickSetsPriceSourceAndChange) {
  fd->set("BTC", "Coinbase", "USD", true, 65000, 64000, 66000, 63000, 1200);
  Quote q = fd->quote("c:BTC");
  EXPECT_EQ(q.Price, 65000);
  EXPECT_EQ(q.Open, 64000);
  EXPECT_EQ(q.High, 66000);
  EXPECT_EQ(q.Low, 63000);
  EXPECT_EQ(q.Vol, 1200);
  EXPECT_EQ(q.Ex, "Coinbase");
  EXPECT_EQ(q.Ccy, "USD");
  EXPECT_DOUBLE_EQ(q.Chg, 1.5625);
  EXPECT_EQ(q.Ts, 1'800'000'000'000);
  // An open of 0 updates the price but keeps the change.
  fd->set("BTC", "Coinbase", "USD", true, 70000, 0, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:BTC").Price, 70000);
  EXPECT_DOUBLE_EQ(fd->quote("c:BTC").Chg, 1.5625);
  // A coin never watched is dropped.
  fd->set("NOPE", "Coinbase", "USD", true, 1, 1, 1, 1, 1);
  auto changed = fd->take();
  EXPECT_EQ(changed.size(), 1u);
  EXPECT_TRUE(changed.count("c:BTC"));
  EXPECT_TRUE(fd->take().empty());  // the second take finds nothing
}

TEST_F(StoreTest, BinanceStandsInOnlyAfterTwentySilentCoinbaseSeconds) {
  fd->set("ETH", "Binance", "USDT", false, 3000, 2900, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:ETH").Ex, "Binance");  // no Coinbase tick ever: Binance prices it
  EXPECT_EQ(fd->quote("c:ETH").Ccy, "USDT");

  fd->set("ETH", "Coinbase", "USD", true, 3010, 2900, 0, 0, 0);
  clock->advance(seconds{5});
  fd->set("ETH", "Binance", "USDT", false, 3020, 2900, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:ETH").Price, 3010);  // dropped

  // A Coinbase tick of another coin keeps Coinbase alive for ETH too.
  clock->advance(seconds{14});
  fd->set("BTC", "Coinbase", "USD", true, 65000, 64000, 0, 0, 0);
  clock->advance(seconds{19});
  fd->set("ETH", "Binance", "USDT", false, 3030, 2900, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:ETH").Price, 3010);

  clock->advance(seconds{1});  // 20 s since the last Coinbase tick
  fd->set("ETH", "Binance", "USDT", false, 3040, 2900, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:ETH").Price, 3040);
  EXPECT_EQ(fd->quote("c:ETH").Ex, "Binance");
  EXPECT_EQ(fd->quote("c:ETH").Ccy, "USDT");

  fd->set("ETH", "Coinbase", "USD", true, 3050, 2900, 0, 0, 0);  // taken back at once
  EXPECT_EQ(fd->quote("c:ETH").Ex, "Coinbase");
  EXPECT_EQ(fd->quote("c:ETH").Price, 3050);
}

TEST_F(StoreTest, WatchNormalisesSymbolsAndNamesNewCoins) {
  fd->setCoinbaseMarket({}, {{"WIF", "dogwifhat"}});  // Coinbase's names, as the market list loads them
  fd->watch({" btc", "BTC", "eth", "", "  ", "wif", "zzz"});
  EXPECT_EQ(cbList(), (Strings{"BTC", "ETH", "WIF", "ZZZ"}));
  EXPECT_EQ(bnList(), (Strings{"BTC", "ETH", "WIF", "ZZZ"}));
  EXPECT_EQ(fd->quote("c:WIF").Name, "dogwifhat");
  EXPECT_EQ(fd->quote("c:ZZZ").Name, "ZZZ");
  EXPECT_EQ(fd->quote("c:ZZZ").Kind, "crypto");
  EXPECT_EQ(fd->quote("c:ETH").Name, "Ethereum");
  EXPECT_EQ(fd->quote("c:SOL").Kind, "crypto");  // sample coins keep their quotes
}

TEST_F(StoreTest, WatchClosesTheConnectionsOnlyWhenAListChanges) {
  auto [cb, bn] = openConns();
  fd->watch({" btc", "BTC", "eth"});
  EXPECT_EQ(cb->closes, 1);
  EXPECT_EQ(bn->closes, 1);
  fd->watch({"ETH", "BTC"});
  EXPECT_EQ(cb->closes, 1);
  EXPECT_EQ(bn->closes, 1);
  fd->watch({});
  EXPECT_EQ(cb->closes, 2);
  EXPECT_TRUE(cbList().empty());
  EXPECT_TRUE(bnList().empty());
}

TEST_F(StoreTest, WatchSplitsCoinsOnceCoinbaseProductsAreKnown) {
  setCbHas({"BTC", "ETH", "DAI"});
  struct Case {
    Strings watch, cb, bn;
  } cases[] = {
      {{"BTC", "SOL", "ETH", "PEPE"}, {"BTC", "ETH"}, {"PEPE", "SOL"}},
      {{"DAI"}, {"DAI"}, {}},
      {{"SOL"}, {}, {"SOL"}},
  };
  for (auto& c : cases) {
    fd->watch(c.watch);
    EXPECT_EQ(cbList(), c.cb);
    EXPECT_EQ(bnList(), c.bn);
  }
  // A change of only one list still re-aims both streams.
  auto [cb, bn] = openConns();
  fd->watch({"SOL", "PEPE"});
  EXPECT_EQ(cb->closes, 1);
  EXPECT_EQ(bn->closes, 1);
}

TEST_F(StoreTest, DialsFollowTheLists) {
  fd->watch({"ETH", "BTC"});
  Dial cb = fd->coinbaseDial();
  EXPECT_EQ(cb.address, Endpoints{}.coinbaseWs);
  ASSERT_TRUE(cb.subscription);
  EXPECT_EQ(*cb.subscription, R"({"channels":["ticker"],"product_ids":["BTC-USD","ETH-USD"],"type":"subscribe"})");
  Dial bn = fd->binanceDial();
  EXPECT_EQ(bn.address, "wss://stream.binance.com:9443/stream?streams=btcusdt@ticker/ethusdt@ticker");
  EXPECT_FALSE(bn.subscription);

  // Binance also streams Coinbase's coins; it never streams the dollar coins.
  setCbHas({"BTC", "DAI"});
  fd->watch({"BTC", "DAI", "USDT", "PYUSD", "Sol"});
  EXPECT_EQ(*fd->coinbaseDial().subscription,
            R"({"channels":["ticker"],"product_ids":["BTC-USD","DAI-USD"],"type":"subscribe"})");
  EXPECT_EQ(fd->binanceDial().address,
            "wss://stream.binance.com:9443/stream?streams=btcusdt@ticker/solusdt@ticker");

  fd->watch({"DAI", "USDT"});
  EXPECT_EQ(fd->binanceDial().address, "");
  fd->watch({});
  EXPECT_EQ(fd->coinbaseDial().address, "");
}

TEST_F(StoreTest, TakeCopiesOnlyTheChangedQuotes) {
  fd->set("BTC", "Coinbase", "USD", true, 1, 1, 1, 1, 1);
  fd->set("BTC", "Coinbase", "USD", true, 2, 1, 1, 1, 1);
  fd->setIndex("SPX", "Yahoo", 5000, 4950, 5010, 4940, 100);
  fd->setIndex("NOPE", "Yahoo", 1, 1, 1, 1, 1);
  auto changed = fd->take();
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed["c:BTC"].Price, 2);
  Quote spx = changed["i:SPX"];
  EXPECT_EQ(spx.Open, 4950);
  EXPECT_EQ(spx.Ex, "Yahoo");
  EXPECT_NEAR(spx.Chg, 1.0101, 1e-4);
  fd->setIndex("SPX", "Yahoo", 5100, 0, 0, 0, 0);
  EXPECT_NEAR(fd->quote("i:SPX").Chg, 1.0101, 1e-4);  // no previous close: change kept
  fd->take();
  EXPECT_TRUE(fd->take().empty());
}

TEST_F(StoreTest, NewsIsStoredOnlyWhenTitleOrSourceChanges) {
  Quote n;
  n.Kind = "news";
  n.Sym = "h1";
  n.Disp = "Rates held";
  n.Tag = "FED";
  n.Name = "Federal Reserve";
  fd->setNews(n);
  EXPECT_EQ(fd->take().count("n:h1"), 1u);
  n.Name = "changed name only";
  fd->setNews(n);
  EXPECT_TRUE(fd->take().empty());
  EXPECT_EQ(fd->quote("n:h1").Name, "Federal Reserve");
  n.Disp = "Rates cut";
  fd->setNews(n);
  auto changed = fd->take();
  ASSERT_EQ(changed.count("n:h1"), 1u);
  EXPECT_EQ(changed["n:h1"].Disp, "Rates cut");
}

}  // namespace
}  // namespace tw
