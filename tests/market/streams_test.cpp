// The Coinbase and Binance streams end to end: product list, keepers,
// subscriptions, the source rule, reconnects and bad peers.
#include "stream_fixture.h"

namespace tw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::binanceTicker;
using test::coinbaseProduct;
using test::coinbaseTicker;

using StreamsTest = StreamFixture;

TEST_F(StreamsTest, CoinFollowsCoinbaseBinanceStandsInAfterSilenceCoinbaseTakesBack) {
  startOnBtcAndSol();
  cbWs.sendAll(coinbaseTicker("BTC-USD", "65000", "64000"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 65000; }));
  Quote btc = fd->quote("c:BTC");
  EXPECT_EQ(btc.Ex, "Coinbase");
  EXPECT_EQ(btc.Ccy, "USD");
  EXPECT_DOUBLE_EQ(btc.Chg, 1.5625);

  // Binance's BTC tick is dropped while Coinbase is alive; SOL is Binance's.
  bnWs.sendAll(binanceTicker("BTCUSDT", "65100", "64000"));
  bnWs.sendAll(binanceTicker("SOLUSDT", "150", "140"));
  ASSERT_TRUE(eventually([&] { return price("c:SOL") == 150; }));
  EXPECT_EQ(source("c:SOL"), "Binance");
  EXPECT_EQ(price("c:BTC"), 65000);

  clock->advance(seconds{20});  // Coinbase silent for 20 s
  bnWs.sendAll(binanceTicker("BTCUSDT", "65200", "64000"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 65200; }));
  EXPECT_EQ(source("c:BTC"), "Binance");
  EXPECT_EQ(fd->quote("c:BTC").Ccy, "USDT");

  cbWs.sendAll(coinbaseTicker("BTC-USD", "65300", "64000"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 65300; }));
  EXPECT_EQ(source("c:BTC"), "Coinbase");
  EXPECT_EQ(fd->quote("c:BTC").Ccy, "USD");
  EXPECT_EQ(fd->take().count("c:BTC"), 1u);
}

TEST_F(StreamsTest, WatchReaimsBothStreamsWithOneReconnectEachAndNoneForTheSameList) {
  startOnBtcAndSol();
  int cbBefore = cbWs.handshakes(), bnBefore = bnWs.handshakes();

  fd->watch({"SOL", " btc"});  // the same coins
  runUntil([] { return false; }, milliseconds{100}, 300);
  EXPECT_EQ(cbWs.handshakes(), cbBefore);
  EXPECT_EQ(bnWs.handshakes(), bnBefore);

  fd->watch({"BTC", "ETH", "DOGE"});
  ASSERT_TRUE(runUntil([&] { return cbWs.handshakes() == cbBefore + 1 && bnWs.handshakes() == bnBefore + 1; }));
  ASSERT_TRUE(eventually([&] {
    return lastSubscription() == R"({"channels":["ticker"],"product_ids":["BTC-USD","ETH-USD"],"type":"subscribe"})";
  }));
  EXPECT_EQ(lastBinanceTarget(), "/stream?streams=btcusdt@ticker/dogeusdt@ticker/ethusdt@ticker");
  runUntil([] { return false; }, milliseconds{100}, 300);
  EXPECT_EQ(cbWs.handshakes(), cbBefore + 1);
  EXPECT_EQ(bnWs.handshakes(), bnBefore + 1);
  EXPECT_EQ(logsContaining("retrying"), 0);
}

TEST_F(StreamsTest, SymbolsThatAreNoCoinsNeverReachAStreamAndTheOthersStream) {
  startOnBtcAndSol();
  int bnBefore = bnWs.handshakes();
  const std::vector<std::string> bad = {"BTC ETH", "A#B", "../x", std::string(300, 'Z'), "비트코인", "x&streams=evil"};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> deck = {"BTC", "SOL"};
    deck.insert(deck.end(), bad.begin(), bad.end());
    fd->watch(deck);
  }
  runUntil([] { return false; }, milliseconds{100}, 300);
  EXPECT_EQ(bnWs.handshakes(), bnBefore) << "the good coins did not change, so neither did the stream";
  EXPECT_EQ(lastBinanceTarget(), "/stream?streams=btcusdt@ticker/solusdt@ticker");
  EXPECT_EQ(lastSubscription(), kCbBtc);
  EXPECT_EQ(logsContaining("not a coin's symbol"), static_cast<int>(bad.size())) << "once per symbol:\n" << allLogs();

  bnWs.sendAll(binanceTicker("SOLUSDT", "150", "140"));
  cbWs.sendAll(coinbaseTicker("BTC-USD", "65000", "64000"));
  EXPECT_TRUE(eventually([&] { return price("c:SOL") == 150 && price("c:BTC") == 65000; }));
}

TEST_F(StreamsTest, ProductListSplitsTheCoins) {
  rest.setBody("/products", products({coinbaseProduct("BTC", "USD"), coinbaseProduct("ETH", "USD", true),
                                      coinbaseProduct("DAI", "USD"), coinbaseProduct("SOL", "EUR"),
                                      coinbaseProduct("USDT", "USDC")}));
  makeFeed();
  fd->watch({"BTC", "ETH", "SOL", "DAI", "USDT"});
  fd->start();
  ASSERT_TRUE(eventually([&] { return loaderDone(); }));
  fd->watch({"BTC", "ETH", "SOL", "DAI", "USDT"});
  ASSERT_TRUE(runUntil([&] {
    return lastSubscription() == R"({"channels":["ticker"],"product_ids":["BTC-USD","DAI-USD"],"type":"subscribe"})" &&
           lastBinanceTarget() == "/stream?streams=btcusdt@ticker/ethusdt@ticker/solusdt@ticker";
  }));
  EXPECT_EQ(fd->streamLists().coinbase, (std::vector<std::string>{"BTC", "DAI"}));
  EXPECT_EQ(fd->streamLists().binance, (std::vector<std::string>{"ETH", "SOL", "USDT"}));
}

TEST_F(StreamsTest, ProductLoaderResubscribesEveryCoinEverWatched) {
  serveProducts();
  makeFeed();
  fd->watch({"PEPE"});
  spawn(&Feed::coinbaseProducts);
  ASSERT_TRUE(eventually([&] { return loaderDone(); }));
  EXPECT_EQ(fd->streamLists().coinbase, (std::vector<std::string>{"BTC", "ETH"}));
  EXPECT_EQ(fd->streamLists().binance,
            (std::vector<std::string>{"ADA", "AVAX", "BNB", "DOGE", "DOT", "LINK", "PEPE", "SOL", "XRP"}));
}

TEST_F(StreamsTest, ProductListRetriesEveryThirtySecondsUntilItLoads) {
  makeFeed();
  spawn(&Feed::coinbaseProducts);
  ASSERT_TRUE(eventually([&] { return rest.hits("/products") == 1; }));  // 404: not an array
  ASSERT_TRUE(clock->waitForSleepers(1));
  const char* bodies[] = {"[]", "not json", R"([{"base_currency":5,"quote_currency":"USD"}])", "{}"};
  int hits = 1;
  for (auto* body : bodies) {
    rest.setBody("/products", body);
    clock->advance(seconds{29});
    std::this_thread::sleep_for(milliseconds{20});
    EXPECT_EQ(rest.hits("/products"), hits);
    clock->advance(seconds{1});
    ASSERT_TRUE(eventually([&] { return rest.hits("/products") == hits + 1; })) << body;
    ++hits;
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_FALSE(productsLoaded());
  }
  serveProducts();
  clock->advance(seconds{30});
  ASSERT_TRUE(eventually([&] { return productsLoaded(); }));
  clock->advance(seconds{120});
  std::this_thread::sleep_for(milliseconds{20});
  EXPECT_EQ(rest.hits("/products"), hits + 1);  // loaded once, never again
}

TEST_F(StreamsTest, UnreachableRestServiceIsRetried) {
  auto e = endpoints();
  e.coinbaseRest = "http://127.0.0.1:" + std::to_string(test::refusedPort());
  makeFeed(e);
  spawn(&Feed::coinbaseProducts);
  ASSERT_TRUE(clock->waitForSleepers(1));
  EXPECT_FALSE(productsLoaded());
  EXPECT_EQ(logLines().size(), 0u);  // nothing is logged for the product list
}

TEST_F(StreamsTest, RefusedAndSilentStreamsLogAndRetryEveryFiveSeconds) {
  test::SilentServer silent;
  auto e = endpoints();
  e.coinbaseWs = "ws://127.0.0.1:" + std::to_string(test::refusedPort());
  e.binanceWs = "ws://127.0.0.1:" + std::to_string(silent.port());
  makeFeed(e);
  fd->setLimits({.wsConnectTimeout = milliseconds{400}});
  spawn(&Feed::coinbase);
  spawn(&Feed::binance);
  ASSERT_TRUE(eventually([&] { return logsContaining("[coinbase] ") == 1 && logsContaining("[binance] ") == 1; }));
  ASSERT_TRUE(clock->waitForSleepers(2));
  for (auto& line : logLines()) EXPECT_NE(line.find(" — retrying"), std::string::npos) << line;
  clock->advance(seconds{4});
  std::this_thread::sleep_for(milliseconds{50});
  EXPECT_EQ(logsContaining("[coinbase] "), 1);
  clock->advance(seconds{1});
  ASSERT_TRUE(eventually([&] { return logsContaining("[coinbase] ") == 2 && logsContaining("[binance] ") == 2; }));

  // watch never waits for a keeper that is connecting.
  auto start = std::chrono::steady_clock::now();
  fd->watch({"ETH"});
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds{200});
}

TEST_F(StreamsTest, DroppedConnectionReconnectsAfter700msWithoutALogLine) {
  startOnBtcAndSol();
  int before = cbWs.handshakes();
  int sleepers = clock->sleepers();
  cbWs.sendHalfAndDrop();
  ASSERT_TRUE(clock->waitForSleepers(sleepers + 1));  // the keeper waits
  clock->advance(milliseconds{600});
  std::this_thread::sleep_for(milliseconds{50});
  EXPECT_EQ(cbWs.handshakes(), before);
  clock->advance(milliseconds{100});
  ASSERT_TRUE(eventually([&] { return cbWs.handshakes() == before + 1; }));
  ASSERT_TRUE(eventually([&] { return lastSubscription() == kCbBtc && cbWs.openCount() == 1; }));

  bnWs.dropAll();
  ASSERT_TRUE(runUntil([&] { return bnWs.openCount() == 1; }));
  EXPECT_EQ(logsContaining("[coinbase]") + logsContaining("[binance]"), 0);

  cbWs.sendAll(coinbaseTicker("BTC-USD", "1", "1"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 1; }));
}

TEST_F(StreamsTest, BadMessagesAreIgnoredAndOversizedOnesCostAReconnect) {
  startOnBtcAndSol();
  for (const char* bad : {"not json", "{", "[]", "null", R"({"type":"ticker","product_id":5,"price":"9"})",
                          R"({"type":"ticker","product_id":"BTC-USD","price":{"a":1}})",
                          R"({"type":"ticker","product_id":"BTC-USD","price":"9e999"})",
                          R"({"type":"ticker","product_id":"NOPE-USD","price":"9"})"})
    cbWs.sendAll(bad);
  for (const char* bad : {"garbage", R"({"data":{"s":"SOLUSDT","c":150}})", R"({"data":{"s":"","c":"150"}})"})
    bnWs.sendAll(bad);
  cbWs.sendAll(coinbaseTicker("BTC-USD", "42", "40"), 5);  // fragmented into tiny frames
  bnWs.sendAll(binanceTicker("SOLUSDT", "151", "0"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 42 && price("c:SOL") == 151; }));
  EXPECT_EQ(fd->quote("c:BTC").Chg, 5);
  EXPECT_EQ(fd->quote("c:SOL").Chg, 0);  // open 0 leaves the change as it was

  int before = cbWs.handshakes();
  std::thread big([&] { cbWs.sendAll(std::string((16u << 20) + 1, ' '), 1u << 20); });
  ASSERT_TRUE(runUntil([&] { return cbWs.handshakes() == before + 1 && cbWs.openCount() == 1; }));
  big.join();
  ASSERT_TRUE(eventually([&] { return lastSubscription() == kCbBtc; }));
  cbWs.sendAll(coinbaseTicker("BTC-USD", "43", "40"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 43; }));
}

TEST_F(StreamsTest, TicksWhosePriceIsNoPriceLeaveTheLastGoodOne) {
  startOnBtcAndSol();
  cbWs.sendAll(coinbaseTicker("BTC-USD", "42", "40"));
  bnWs.sendAll(binanceTicker("SOLUSDT", "151", "150"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 42 && price("c:SOL") == 151; }));
  // 1e-320 as the open makes the change infinite.
  for (auto [p, open] : {std::pair{"1e308", "40"}, {"-5", "40"}, {"-0", "40"}, {"43", "1e-320"}, {"1e-320", "40"}})
    cbWs.sendAll(coinbaseTicker("BTC-USD", p, open));
  bnWs.sendAll(binanceTicker("SOLUSDT", "1e308", "150"));
  ASSERT_TRUE(eventually([&] {
    return logsContaining("[coinbase] BTC: refused a price") == 1 && logsContaining("[binance] SOL: refused a price") == 1;
  })) << allLogs();
  // The tick after them is read: every bad one has been handled by then.
  cbWs.sendAll(coinbaseTicker("BTC-USD", "44", "40"));
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 44; }));
  EXPECT_EQ(fd->quote("c:BTC").Chg, 10);
  EXPECT_EQ(price("c:SOL"), 151);
  EXPECT_EQ(logsContaining("refused a price"), 2) << allLogs();
}

TEST_F(StreamsTest, StreamWithoutCoinsStaysClosedAndLooksAgainEachSecond) {
  makeFeed();
  fd->watch({});
  spawn(&Feed::coinbase);
  spawn(&Feed::binance);
  ASSERT_TRUE(clock->waitForSleepers(2));
  clock->advance(seconds{3});
  ASSERT_TRUE(clock->waitForSleepers(2));
  EXPECT_EQ(cbWs.handshakes() + bnWs.handshakes(), 0);
  fd->watch({"BTC"});
  ASSERT_TRUE(runUntil([&] { return cbWs.handshakes() == 1 && bnWs.handshakes() == 1; }, milliseconds{250}));
  EXPECT_EQ(lastBinanceTarget(), "/stream?streams=btcusdt@ticker");
}

TEST_F(StreamsTest, StoppingTheStoreEndsBlockedKeepers) {
  test::SilentServer silent;
  auto e = endpoints();
  e.binanceWs = "ws://127.0.0.1:" + std::to_string(silent.port());
  makeFeed(e);
  fd->setLimits({.wsConnectTimeout = seconds{30}});
  spawn(&Feed::coinbase);
  spawn(&Feed::binance);
  ASSERT_TRUE(eventually([&] { return cbWs.openCount() == 1; }));
  auto start = std::chrono::steady_clock::now();
  fd.reset();  // one keeper is reading, the other is connecting
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds{3});
}

}  // namespace
}  // namespace tw
