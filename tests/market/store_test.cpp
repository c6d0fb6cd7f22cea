// The quote store on its own: keys, the Quote record, watch, set and the
// source rule, take, news and index values.
#include <gtest/gtest.h>

#include <limits>

#include "base/log.h"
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

TEST_F(StoreTest, ValuesThatAreNoPriceAreRefusedWithOneLogLinePerSourceAndSymbol) {
  std::vector<std::string> lines;
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  fd->set("BTC", "Coinbase", "USD", true, 65000, 64000, 66000, 63000, 1200);
  fd->set("ETH", "Binance", "USDT", false, 3000, 2900, 0, 0, 0);
  fd->setIndex("SPX", "Yahoo", 5000, 4950, 5010, 4940, 100);
  Quote stock;
  stock.Price = 71000;
  stock.Chg = -1.25;
  fd->watchStocks({StockSym{"005930", "KRX", "Samsung Elec"}});
  fd->setStock("005930", stock);
  Quote ex;
  ex.Kind = "crypto";
  ex.Sym = "BTC";
  ex.Price = 1.5e8;
  fd->setExchangeQuotes({{"x:upbit/KRW:BTC", ex}});
  fd->take();

  struct Case {
    const char* what;
    double price, open, high, low, vol;
  } cases[] = {
      {"a huge price", 1e308, 64000, 0, 0, 0},
      {"just above the ceiling", 1.0000001e15, 0, 0, 0, 0},
      {"a negative price", -5, 64000, 0, 0, 0},
      {"minus zero", -0.0, 64000, 0, 0, 0},
      {"zero", 0, 64000, 0, 0, 0},
      {"a subnormal price", 1e-320, 0, 0, 0, 0},
      {"no number", nan, 64000, 0, 0, 0},
      {"an infinite price", inf, 64000, 0, 0, 0},
      {"an open so small the change is infinite", 65000, 1e-320, 0, 0, 0},
      {"an infinite high", 65000, 64000, inf, 0, 0},
      {"a volume that is no number", 65000, 64000, 0, 0, nan},
  };
  for (auto& c : cases) {
    fd->set("BTC", "Coinbase", "USD", true, c.price, c.open, c.high, c.low, c.vol);
    fd->set("ETH", "Binance", "USDT", false, c.price, c.open, c.high, c.low, c.vol);
    fd->setIndex("SPX", "Yahoo", c.price, c.open, c.high, c.low, c.vol);
    Quote bad;
    bad.Price = c.price;
    bad.Open = c.open;
    bad.High = c.high;
    bad.Vol = c.vol;
    bad.Chg = c.open > 0 ? (c.price - c.open) / c.open * 100 : 0;
    fd->setStock("005930", bad);
    bad.Kind = "crypto";
    bad.Sym = "BTC";
    fd->setExchangeQuotes({{"x:upbit/KRW:BTC", bad}, {"x:upbit/KRW:NEW", bad}});
    EXPECT_TRUE(fd->take().empty()) << c.what;
    EXPECT_EQ(fd->quote("c:BTC").Price, 65000) << c.what;
    EXPECT_DOUBLE_EQ(fd->quote("c:BTC").Chg, 1.5625) << c.what;
    EXPECT_EQ(fd->quote("c:ETH").Price, 3000) << c.what;
    EXPECT_EQ(fd->quote("i:SPX").Price, 5000) << c.what;
    EXPECT_EQ(fd->quote("s:005930").Price, 71000) << c.what;
    EXPECT_EQ(fd->quote("x:upbit/KRW:BTC").Price, 1.5e8) << c.what;
    EXPECT_EQ(fd->quote("x:upbit/KRW:NEW").Kind, "") << c.what << ": a new key that is refused is not made";
  }
  // A change the broker or an exchange sends that is no number.
  stock.Chg = nan;
  fd->setStock("005930", stock);
  ex.Chg = inf;
  fd->setExchangeQuotes({{"x:upbit/KRW:BTC", ex}});
  EXPECT_TRUE(fd->take().empty());
  setLogSink(nullptr);

  // One line per source and symbol, however often it comes.
  std::vector<std::string> refused;
  for (auto& l : lines)
    if (l.find("refused a price") != std::string::npos) refused.push_back(l.substr(l.find('[')));
  ASSERT_EQ(refused.size(), 6u);
  EXPECT_EQ(refused[0], "[coinbase] BTC: refused a price of 1e+308 (change 1.5625e+305) — the last good one stays\n");
  EXPECT_EQ(refused[1].rfind("[binance] ETH: ", 0), 0u) << refused[1];
  EXPECT_EQ(refused[2].rfind("[index] SPX: ", 0), 0u) << refused[2];
  EXPECT_EQ(refused[3].rfind("[kis] 005930: ", 0), 0u) << refused[3];
  EXPECT_EQ(refused[4].rfind("[upbit] x:upbit/KRW:BTC: ", 0), 0u) << refused[4];
  EXPECT_EQ(refused[5].rfind("[upbit] x:upbit/KRW:NEW: ", 0), 0u) << refused[5];

  // Good values go on being taken, the smallest and largest sound ones too.
  fd->set("BTC", "Coinbase", "USD", true, 1e15, 0, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:BTC").Price, 1e15);
  fd->set("BTC", "Coinbase", "USD", true, 1e-12, 1e-12, 0, 0, 0);
  EXPECT_EQ(fd->quote("c:BTC").Price, 1e-12);
  EXPECT_EQ(fd->quote("c:BTC").Chg, 0);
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
