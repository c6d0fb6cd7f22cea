// The history worker against loopback servers answering in the candle forms
// of Coinbase Exchange, Binance and the chart service, on a manual clock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "base/local_time.h"
#include "base/log.h"
#include "market/history/history_worker.h"
#include "market/tables.h"
#include "platform/fake/manual_clock.h"
#include "platform/files.h"
#include "platform/posix_compat.h"
#include "support/exchange_server.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;  // the manual clock's start

// Coinbase: [time s, low, high, open, close, volume], newest first.
std::string coinbaseCandles(int64_t stepMs, int count, double base) {
  std::string out = "[";
  for (int i = 1; i <= count; ++i) {
    const int64_t t = (kNow / stepMs - i) * stepMs / 1000;
    const double c = base + i;
    out += fmt::format("{}[{},{},{},{},{},{}]", i > 1 ? "," : "", t, c - 2, c + 2, c - 1, c, 10.5 * i);
  }
  return out + "]";
}

// Binance: [open ms, "open", "high", "low", "close", "volume", close ms, "quote volume", trades, ...], oldest first.
std::string binanceKlines(int64_t stepMs, int count, double base) {
  std::string out = "[";
  for (int i = count; i >= 1; --i) {
    const int64_t t = (kNow / stepMs - i) * stepMs;
    const double c = base + i;
    out += fmt::format(R"({}[{},"{:.8f}","{:.8f}","{:.8f}","{:.8f}","{:.8f}",{},"123.4",{},"1.0","2.0","0"])",
                       i < count ? "," : "", t, c - 1, c + 2, c - 2, c, 3.0 * i, t + stepMs - 1, 100 + i);
  }
  return out + "]";
}

// The chart service: timestamps in seconds, null where a bucket had no trade.
std::string yahooChart(int64_t stepMs, int count, double base) {
  std::string ts, open, high, low, close, vol;
  for (int i = count; i >= 1; --i) {
    const int64_t t = (kNow / stepMs - i) * stepMs / 1000;
    const char* sep = i < count ? "," : "";
    ts += fmt::format("{}{}", sep, t);
    if (i == 2) {  // a bucket without trades
      for (std::string* col : {&open, &high, &low, &close, &vol}) *col += std::string(sep) + "null";
      continue;
    }
    const double c = base + i;
    open += fmt::format("{}{}", sep, c - 1);
    high += fmt::format("{}{}", sep, c + 1);
    low += fmt::format("{}{}", sep, c - 3);
    close += fmt::format("{}{}", sep, c);
    vol += fmt::format("{}{}", sep, 1000 * i);
  }
  return fmt::format(
      R"({{"chart":{{"result":[{{"meta":{{"currency":"USD","symbol":"^GSPC","exchangeName":"SNP","instrumentType":"INDEX","regularMarketPrice":{},"chartPreviousClose":4950.0,"dataGranularity":"{}","range":"{}"}},"timestamp":[{}],"indicators":{{"quote":[{{"open":[{}],"high":[{}],"low":[{}],"close":[{}],"volume":[{}]}}]}}}}],"error":null}}}})",
      base, stepMs == kDayMs ? "1d" : "5m", stepMs == kDayMs ? "1y" : "1d", ts, open, high, low, close, vol);
}

// Upbit: objects newest first, up to count of them starting before "to";
// a bucket without trades (every 97th) has no candle. "timestamp" is the
// time of the bucket's last trade, not its start.
std::string upbitCandles(int64_t stepMs, int64_t toMs, int count, double base) {
  std::string out = "[";
  int n = 0;
  for (int64_t b = (toMs - 1) / stepMs; n < count; --b) {
    if (b % 97 == 0) continue;
    const int64_t t = b * stepMs;
    const std::time_t secs = static_cast<std::time_t>(t / 1000);
    std::tm tm{};
    posix::gmtime_r(&secs, &tm);
    char utc[24];
    std::strftime(utc, sizeof utc, "%Y-%m-%dT%H:%M:%S", &tm);
    const double c = base + static_cast<double>(b % 1000);
    out += fmt::format(
        R"({}{{"market":"KRW-BTC","candle_date_time_utc":"{}","candle_date_time_kst":"later","opening_price":{},"high_price":{},"low_price":{},"trade_price":{},"timestamp":{},"candle_acc_trade_price":123456.7,"candle_acc_trade_volume":{}{}}})",
        n ? "," : "", utc, c - 1, c + 2, c - 2, c, t + stepMs - 1500, 0.25 * (n + 1),
        stepMs == kDayMs ? R"(,"prev_closing_price":1.0,"change_price":1.0,"change_rate":0.01)" : R"(,"unit":5)");
    ++n;
  }
  return out + "]";
}

std::string queryOf(const std::string& target) {
  auto q = target.find('?');
  return q == std::string::npos ? "" : target.substr(q + 1);
}

class HistoryWorkerTest : public ::testing::Test {
 protected:
  HistoryWorkerTest() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mu);
      lines.emplace_back(line);
    });
    clock = std::make_shared<fake::ManualClock>();
    endpoints.coinbaseRest = endpoints.binanceRest = endpoints.yahoo = server.base();
  }
  ~HistoryWorkerTest() override { setLogSink(nullptr); }

  std::unique_ptr<HistoryWorker> makeWorker(const std::string& folder = "") {
    HistoryInputs in;
    in.net = Net{systemHttpClient(), nullptr};
    in.clock = clock;
    in.endpoints = endpoints;
    in.quote = [this](std::string_view key) {
      std::lock_guard lock(mu);
      auto it = quotes.find(std::string(key));
      return it == quotes.end() ? Quote{} : it->second;
    };
    in.fromBinance = [this](std::string_view coin) { return binanceCoins.contains(std::string(coin)); };
    in.changed = [this](const std::string& key) {
      std::lock_guard lock(mu);
      changed.push_back(key);
    };
    return std::make_unique<HistoryWorker>(std::make_shared<HistoryStore>(folder), in);
  }
  void serveCoinbase(const std::string& product, double base) {
    server.on("/products/" + product + "/candles", [base](const std::string& target) {
      const std::string q = queryOf(target);
      if (q.find("granularity=300&") == 0) return Answer{200, coinbaseCandles(kFiveMinutesMs, 288, base)};
      if (q.find("granularity=86400&") == 0) return Answer{200, coinbaseCandles(kDayMs, 183, base)};
      return Answer{400, R"({"message":"Unsupported granularity"})"};
    });
  }
  void setQuote(const std::string& key, double price, int64_t ts, double vol = 0) {
    std::lock_guard lock(mu);
    Quote q;
    q.Price = price;
    q.Ts = ts;
    q.Vol = vol;
    quotes[key] = q;
  }
  int64_t now() { return std::chrono::duration_cast<Millis>(clock->now().time_since_epoch()).count(); }
  std::vector<std::string> takeChanged() {
    std::lock_guard lock(mu);
    return std::exchange(changed, {});
  }

  std::mutex mu;
  std::vector<std::string> lines, changed;
  std::map<std::string, Quote> quotes;
  std::set<std::string> binanceCoins;
  std::shared_ptr<fake::ManualClock> clock;
  ExchangeServer server;
  Endpoints endpoints;
};

TEST_F(HistoryWorkerTest, CoinbaseCandlesFillBothSeries) {
  serveCoinbase("BTC-USD", 100);
  auto w = makeWorker();
  w->want({"c:BTC"});
  w->round();
  auto day = w->store().candles("c:BTC", Span::Day, now());
  auto year = w->store().candles("c:BTC", Span::Year, now());
  ASSERT_TRUE(day && year);
  EXPECT_EQ(day->size(), 288u);
  EXPECT_EQ(day->back(), (Candle{kNow - kFiveMinutesMs, 100, 103, 99, 101, 10.5}));
  EXPECT_EQ(day->front().t, kNow - 288 * kFiveMinutesMs);
  // Two halves of the year, the same fixture twice: one candle per day.
  EXPECT_EQ(year->size(), 183u);
  // The day's request names the last 24 hours; the year goes in two requests.
  auto targets = server.targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], "/products/BTC-USD/candles?granularity=300&start=2027-01-14T08:00:00Z&end=2027-01-15T08:00:00Z");
  EXPECT_EQ(targets[1], "/products/BTC-USD/candles?granularity=86400&start=2026-01-15T08:00:00Z&end=2026-07-16T08:00:00Z");
  EXPECT_EQ(targets[2], "/products/BTC-USD/candles?granularity=86400&start=2026-07-16T08:00:00Z&end=2027-01-15T08:00:00Z");
  EXPECT_EQ(takeChanged(), std::vector<std::string>{"c:BTC"});

  auto v = w->store().view("c:BTC", Span::Day, now());
  ASSERT_EQ(v.points.size(), 288u);
  EXPECT_EQ(v.points.back(), (std::pair<int64_t, double>{kNow - kFiveMinutesMs, 101}));
  EXPECT_EQ(v.high, 100 + 288 + 2);
  EXPECT_EQ(v.low, 99);
  EXPECT_FALSE(v.liveOnly);
}

TEST_F(HistoryWorkerTest, BinanceKlinesForCoinsThatStreamFromBinance) {
  binanceCoins = {"PEPE"};
  server.on("/api/v3/klines", [](const std::string& target) {
    const std::string q = queryOf(target);
    if (q == "symbol=PEPEUSDT&interval=5m&limit=288") return Answer{200, binanceKlines(kFiveMinutesMs, 288, 0.5)};
    if (q == "symbol=PEPEUSDT&interval=1d&limit=365") return Answer{200, binanceKlines(kDayMs, 365, 0.5)};
    return Answer{400, R"({"code":-1121,"msg":"Invalid symbol."})"};
  });
  auto w = makeWorker();
  w->want({"c:PEPE"});
  w->round();
  EXPECT_EQ(server.count("/api/v3/klines"), 2);
  auto day = w->store().candles("c:PEPE", Span::Day, now());
  auto year = w->store().candles("c:PEPE", Span::Year, now());
  ASSERT_TRUE(day && year);
  EXPECT_EQ(day->size(), 288u);
  EXPECT_EQ(day->back().t, kNow - kFiveMinutesMs);
  EXPECT_DOUBLE_EQ(day->back().close, 1.5);
  EXPECT_DOUBLE_EQ(day->back().high, 3.5);
  EXPECT_DOUBLE_EQ(day->back().volume, 3);
  // A year of daily klines; the oldest slid just out of the 365-day window.
  EXPECT_EQ(year->size(), 365u);
  EXPECT_EQ(year->back().t, (kNow / kDayMs - 1) * kDayMs);
}

TEST_F(HistoryWorkerTest, IndexesFromTheChartService) {
  const IndexInfo& row = indexTable()[0];
  server.on("/v8/finance/chart/" + row.yahoo, [](const std::string& target) {
    const std::string q = queryOf(target);
    if (q == "range=1d&interval=5m") return Answer{200, yahooChart(kFiveMinutesMs, 78, 5000)};
    if (q == "range=1y&interval=1d") return Answer{200, yahooChart(kDayMs, 251, 5000)};
    return Answer{404, R"({"chart":{"result":null,"error":{"code":"Not Found"}}})"};
  });
  auto w = makeWorker();
  const std::string key = "i:" + row.id;
  w->want({key});
  w->round();
  auto day = w->store().candles(key, Span::Day, now());
  auto year = w->store().candles(key, Span::Year, now());
  ASSERT_TRUE(day && year);
  // The bucket without trades is left out.
  EXPECT_EQ(day->size(), 77u);
  EXPECT_EQ(year->size(), 250u);
  EXPECT_EQ(day->back(), (Candle{kNow - kFiveMinutesMs, 5000, 5002, 4998, 5001, 1000}));
  EXPECT_EQ((*day)[day->size() - 2].t, kNow - 3 * kFiveMinutesMs);
}

TEST_F(HistoryWorkerTest, UpbitMarketsFromItsCandlesInPagesAndAfterAFailure) {
  endpoints.exchanges["upbit"] = server.base();
  // Answers the pages the way Upbit does: "count" candles before "to".
  auto serve = [](int64_t stepMs, double base) {
    return [stepMs, base](const std::string& target) {
      std::string q = queryOf(target);
      for (size_t at; (at = q.find("%3A")) != std::string::npos;) q.replace(at, 3, ":");
      const auto count = q.find("&count="), to = q.find("&to=");
      if (q.find("market=KRW-BTC&") != 0 || count == std::string::npos || to == std::string::npos)
        return Answer{404, R"({"error":{"name":404,"message":"Code not found"}})"};
      const int n = std::stoi(q.substr(count + 7));
      auto until = parseRfc3339(q.substr(to + 4));
      if (n > 200 || !until) return Answer{400, R"({"error":{"name":400,"message":"invalid parameter"}})"};
      return Answer{200, upbitCandles(stepMs, std::chrono::duration_cast<Millis>(until->time_since_epoch()).count(),
                                      n, base)};
    };
  };
  server.on("/v1/candles/minutes/5", serve(kFiveMinutesMs, 100));
  server.on("/v1/candles/days", serve(kDayMs, 100));
  auto w = makeWorker();
  const std::string key = "x:upbit/KRW:BTC";
  w->want({key});
  w->round();
  // Two pages a span, all in the first round.
  EXPECT_EQ(server.count("/v1/candles/minutes/5"), 2);
  EXPECT_EQ(server.count("/v1/candles/days"), 2);
  auto day = w->store().candles(key, Span::Day, now());
  auto year = w->store().candles(key, Span::Year, now());
  ASSERT_TRUE(day && year);
  // 288 asked, the second page starting where the first ended: the buckets
  // without trades make the pages reach a little further back.
  EXPECT_GE(day->size(), 284u);
  EXPECT_LE(day->size(), 288u);
  // "to" is exclusive and kNow a bucket's start: the bucket before it is the newest.
  const int64_t last = kNow / kFiveMinutesMs - 1;
  EXPECT_EQ(day->back(), (Candle{last * kFiveMinutesMs, 100.0 + last % 1000 - 1, 100.0 + last % 1000 + 2,
                                 100.0 + last % 1000 - 2, 100.0 + last % 1000, 0.25}));
  for (size_t i = 1; i < day->size(); ++i) ASSERT_LT((*day)[i - 1].t, (*day)[i].t);
  EXPECT_GE(year->size(), 360u);
  EXPECT_EQ(year->back().t, kNow / kDayMs * kDayMs);
  EXPECT_FALSE(w->store().view(key, Span::Day, now()).liveOnly);

  // Upbit refuses for a while (too many requests); the series stays and the
  // day is asked again after the retry wait.
  server.on("/v1/candles/minutes/5", R"({"error":{"name":"too_many_requests","message":"Too many requests"}})", 429);
  clock->advance(kHistoryDayRefresh);
  w->round();
  EXPECT_EQ(server.count("/v1/candles/minutes/5"), 3);  // the first page refused ends the fetch
  EXPECT_GE(w->store().candles(key, Span::Day, now())->size(), 280u);
  server.on("/v1/candles/minutes/5", serve(kFiveMinutesMs, 5000));
  clock->advance(kHistoryFirstRetry);
  w->round();
  EXPECT_EQ(server.count("/v1/candles/minutes/5"), 5);
  day = w->store().candles(key, Span::Day, now());
  const int64_t now5 = now() / kFiveMinutesMs;
  EXPECT_EQ(day->back().t, now5 * kFiveMinutesMs);
  EXPECT_EQ(day->back().close, 5000.0 + now5 % 1000);
}

TEST_F(HistoryWorkerTest, KeysWithoutACandleInterfaceAreBuiltFromLiveQuotes) {
  auto w = makeWorker();
  w->want({"x:kraken/EUR:BTC", "s:005930", "i:NOSUCH"});
  setQuote("x:kraken/EUR:BTC", 90000, kNow - 1000);
  setQuote("s:005930", 71000, kNow - 2000, 1.5e6);
  w->round();
  EXPECT_TRUE(server.targets().empty());
  auto ex = w->store().view("x:kraken/EUR:BTC", Span::Day, now());
  EXPECT_TRUE(ex.liveOnly);
  EXPECT_EQ(ex.points, (std::vector<std::pair<int64_t, double>>{{kNow - kFiveMinutesMs, 90000}}));
  auto stockYear = w->store().candles("s:005930", Span::Year, now());
  ASSERT_TRUE(stockYear);
  ASSERT_EQ(stockYear->size(), 1u);
  EXPECT_EQ(stockYear->back().volume, 1.5e6);
  EXPECT_TRUE(w->store().view("i:NOSUCH", Span::Day, now()).liveOnly);
  EXPECT_TRUE(w->store().view("i:NOSUCH", Span::Day, now()).points.empty());

  // The next quote moves the chart; the same quote again does not.
  clock->advance(kHistoryRound);
  setQuote("x:kraken/EUR:BTC", 90500, kNow + 4000);
  takeChanged();
  w->round();
  EXPECT_EQ(takeChanged(), std::vector<std::string>{"x:kraken/EUR:BTC"});
  EXPECT_EQ(w->store().view("x:kraken/EUR:BTC", Span::Day, now()).points.back().second, 90500);
  clock->advance(kHistoryRound);
  w->round();
  EXPECT_TRUE(takeChanged().empty());
}

TEST_F(HistoryWorkerTest, AFailingSourceKeepsWhatIsThereAndIsAskedAgainLater) {
  serveCoinbase("ETH-USD", 3000);
  auto w = makeWorker();
  w->want({"c:ETH"});
  w->round();
  ASSERT_EQ(w->store().candles("c:ETH", Span::Day, now())->size(), 288u);

  // Fifteen minutes on, the day's refresh fails: the series stays.
  server.on("/products/ETH-USD/candles", R"({"message":"Internal server error"})", 500);
  clock->advance(kHistoryDayRefresh);
  setQuote("c:ETH", 3333, now());
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 4);
  auto day = w->store().candles("c:ETH", Span::Day, now());
  EXPECT_GE(day->size(), 285u);
  EXPECT_EQ(day->back().close, 3333);  // the live quote went on
  {
    std::lock_guard lock(mu);
    bool logged = false;
    for (const auto& l : lines) logged |= l.find("[history] c:ETH: HTTP 500") != std::string::npos;
    EXPECT_TRUE(logged);
  }
  // Not asked again before the retry wait, then once more, a little later each time.
  clock->advance(kHistoryFirstRetry - Millis{1});
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 4);
  clock->advance(Millis{1});
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 5);
  clock->advance(kHistoryFirstRetry);
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 5);  // now two minutes

  // The source comes back.
  serveCoinbase("ETH-USD", 4000);
  clock->advance(kHistoryFirstRetry);
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 6);
  day = w->store().candles("c:ETH", Span::Day, now());
  EXPECT_EQ(day->back().close, 3333);  // the live bucket keeps its close
  // The fetched candles end before the bucket of the live quote.
  EXPECT_EQ((*day)[day->size() - 2], (Candle{kNow - kFiveMinutesMs, 4000, 4003, 3999, 4001, 10.5}));
  // And the day's schedule is back to the slow refresh.
  clock->advance(kHistoryDayRefresh - Millis{1});
  w->round();
  EXPECT_EQ(server.count("/products/ETH-USD/candles"), 6);
}

TEST_F(HistoryWorkerTest, UnreachableSourceIsAFailureToo) {
  endpoints.coinbaseRest = unreachableBase();
  auto w = makeWorker();
  w->want({"c:BTC"});
  w->round();
  EXPECT_TRUE(w->store().candles("c:BTC", Span::Day, now())->empty());
  std::lock_guard lock(mu);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].find("[history] c:BTC: "), std::string::npos);
}

TEST_F(HistoryWorkerTest, EachRoundAsksASourceOnlyAFewTimes) {
  std::set<std::string> keys;
  for (const char* coin : {"AAA", "BBB", "CCC", "DDD", "EEE"}) {
    serveCoinbase(std::string(coin) + "-USD", 1);
    keys.insert(std::string("c:") + coin);
  }
  auto w = makeWorker();
  w->want(keys);
  const int perRound = requestsPerRound(CandleSource::Coinbase);
  w->round();
  EXPECT_LE(static_cast<int>(server.targets().size()), perRound);
  int rounds = 1;
  while (server.targets().size() < 15 && rounds < 10) {
    clock->advance(kHistoryRound);
    w->round();
    ++rounds;
    EXPECT_LE(static_cast<int>(server.targets().size()), perRound * rounds);
  }
  EXPECT_EQ(server.targets().size(), 15u);
  for (const auto& key : keys) EXPECT_EQ(w->store().candles(key, Span::Year, now())->size(), 183u) << key;
}

TEST_F(HistoryWorkerTest, TheLoopRoundsOnTheClock) {
  serveCoinbase("BTC-USD", 100);
  auto w = makeWorker();
  w->want({"c:BTC"});
  std::jthread loop([&](std::stop_token stop) { w->run(stop); });
  ASSERT_TRUE(clock->waitForSleep(kHistoryRound));
  EXPECT_EQ(server.targets().size(), 3u);
  setQuote("c:BTC", 555, now() + 1);
  clock->advance(kHistoryRound);
  ASSERT_TRUE(clock->waitForSleep(kHistoryRound));
  EXPECT_EQ(w->store().candles("c:BTC", Span::Day, now())->back().close, 555);
  EXPECT_EQ(server.targets().size(), 3u);
}

TEST_F(HistoryWorkerTest, HistoryIsKeptAcrossRestarts) {
  TempDir dir;
  const std::string folder = dir.file("history");
  serveCoinbase("BTC-USD", 100);
  {
    auto w = makeWorker(folder);
    w->want({"c:BTC"});
    w->round();
  }
  server.clear();  // the source is gone after the restart
  auto w = makeWorker(folder);
  w->want({"c:BTC"});
  auto v = w->store().view("c:BTC", Span::Year, now());
  EXPECT_EQ(v.points.size(), 183u);
  EXPECT_EQ(w->store().view("c:BTC", Span::Day, now()).points.size(), 288u);
  w->round();
  EXPECT_EQ(w->store().view("c:BTC", Span::Year, now()).points.size(), 183u);
}

TEST_F(HistoryWorkerTest, AWriteKilledBeforeItsRenameLeavesTheOldFile) {
  TempDir dir;
  const std::string folder = dir.file("history");
  serveCoinbase("BTC-USD", 100);
  {
    auto w = makeWorker(folder);
    w->want({"c:BTC"});
    w->round();
  }
  const std::string path = folder + "/" + HistoryStore::fileName("c:BTC");
  const std::string before = *readFile(path);
  {
    auto w = makeWorker(folder);
    w->want({"c:BTC"});
    setQuote("c:BTC", 777, now());
    bool killed = false;
    setBeforeRenameHook([&](const std::string&) { return !(killed = true); });
    w->round();
    setBeforeRenameHook(nullptr);
    EXPECT_TRUE(killed);
  }
  EXPECT_EQ(*readFile(path), before);
  auto w = makeWorker(folder);
  w->want({"c:BTC"});
  EXPECT_EQ(w->store().view("c:BTC", Span::Day, now()).points.back().second, 101);
}

TEST_F(HistoryWorkerTest, AFileThatIsNotAHistoryIsRefusedAndFetchedAgain) {
  TempDir dir;
  const std::string folder = dir.file("history");
  ASSERT_TRUE(makeDirs(folder));
  ASSERT_TRUE(writeFileAtomic(folder + "/" + HistoryStore::fileName("c:BTC"), R"({"key":"c:ETH","day":[],"year":[]})"));
  serveCoinbase("BTC-USD", 100);
  auto w = makeWorker(folder);
  w->want({"c:BTC"});
  EXPECT_TRUE(w->store().view("c:BTC", Span::Day, now()).points.empty());
  {
    std::lock_guard lock(mu);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not a price history of c:BTC — its history is fetched again"), std::string::npos);
  }
  w->round();
  EXPECT_EQ(w->store().view("c:BTC", Span::Day, now()).points.size(), 288u);
}

TEST_F(HistoryWorkerTest, KeysNobodyWantsAreDroppedWithTheirFiles) {
  TempDir dir;
  const std::string folder = dir.file("history");
  serveCoinbase("BTC-USD", 100);
  serveCoinbase("ETH-USD", 100);
  auto w = makeWorker(folder);
  w->want({"c:BTC", "c:ETH"});
  w->round();
  const std::string btcFile = folder + "/" + HistoryStore::fileName("c:BTC");
  ASSERT_TRUE(std::filesystem::exists(btcFile));
  w->want({"c:ETH"});
  clock->advance(Millis{kHistoryKeepMs - 1});
  w->round();
  EXPECT_TRUE(w->store().has("c:BTC"));  // a card opened again finds it
  EXPECT_EQ(w->store().wanted(), std::vector<std::string>{"c:ETH"});
  clock->advance(Millis{1});
  w->round();
  EXPECT_FALSE(w->store().has("c:BTC"));
  EXPECT_FALSE(std::filesystem::exists(btcFile));
  EXPECT_TRUE(w->store().has("c:ETH"));
  // Wanted again, it is fetched again.
  const auto asked = server.count("/products/BTC-USD/candles");
  w->want({"c:BTC", "c:ETH"});
  w->round();
  EXPECT_EQ(server.count("/products/BTC-USD/candles"), asked + 3);
}

TEST(HistoryFiles, AKeyNamesNoPathOfItsOwn) {
  EXPECT_EQ(HistoryStore::fileName("c:BTC"), "633a425443.json");
  EXPECT_EQ(HistoryStore::fileName("x:../../x"), "783a2e2e2f2e2e2f78.json");
}

TEST(CandleAddresses, ExchangeMarketsOfBinanceAndCoinbaseAskTheirOwnPairs) {
  Endpoints e;
  e.exchanges["binance"] = "http://127.0.0.1:1";
  EXPECT_EQ(candleSourceOf("x:binance/BTC:ETH", false), CandleSource::Binance);
  EXPECT_EQ(candleRequests(e, CandleSource::Binance, "x:binance/BTC:ETH", Span::Day, kNow),
            std::vector<std::string>{"http://127.0.0.1:1/api/v3/klines?symbol=ETHBTC&interval=5m&limit=288"});
  EXPECT_EQ(candleSourceOf("x:coinbase/EUR:BTC", false), CandleSource::Coinbase);
  EXPECT_EQ(candleRequests(e, CandleSource::Coinbase, "x:coinbase/EUR:BTC", Span::Day, kNow),
            std::vector<std::string>{"https://api.exchange.coinbase.com/products/BTC-EUR/candles?granularity=300"
                                     "&start=2027-01-14T08:00:00Z&end=2027-01-15T08:00:00Z"});
  EXPECT_EQ(candleSourceOf("x:upbit/KRW:BTC", false), CandleSource::Upbit);
  EXPECT_EQ(candleRequests(e, CandleSource::Upbit, "x:upbit/KRW:BTC", Span::Day, kNow),
            (std::vector<std::string>{
                "https://api.upbit.com/v1/candles/minutes/5?market=KRW-BTC&count=200&to=2027-01-15T08%3A00%3A00Z",
                "https://api.upbit.com/v1/candles/minutes/5?market=KRW-BTC&count=88&to=2027-01-14T15%3A25%3A00Z"}));
  EXPECT_EQ(candleRequests(e, CandleSource::Upbit, "x:upbit/BTC:ETH", Span::Year, kNow),
            (std::vector<std::string>{
                "https://api.upbit.com/v1/candles/days?market=BTC-ETH&count=200&to=2027-01-15T08%3A00%3A00Z",
                "https://api.upbit.com/v1/candles/days?market=BTC-ETH&count=165&to=2026-06-30T00%3A00%3A00Z"}));
  EXPECT_TRUE(candleRequests(e, CandleSource::Upbit, "x:upbit/KRW:BTC&count=1", Span::Day, kNow).empty());
  EXPECT_TRUE(candleRequests(e, CandleSource::Upbit, "x:upbit/KR-W:BTC", Span::Day, kNow).empty());
  // Others have no candle interface read here yet.
  EXPECT_EQ(candleSourceOf("x:kraken/EUR:BTC", false), CandleSource::LiveOnly);
  EXPECT_EQ(candleSourceOf("x:broken", false), CandleSource::LiveOnly);
  EXPECT_TRUE(candleRequests(e, CandleSource::Binance, "x:binance/US?T:ETH", Span::Day, kNow).empty());
}

TEST(CandleAddresses, SymbolsThatWouldChangeTheAddressAreNotAsked) {
  Endpoints e;
  EXPECT_TRUE(candleRequests(e, CandleSource::Coinbase, "c:BTC-USD/../x", Span::Day, kNow).empty());
  EXPECT_TRUE(candleRequests(e, CandleSource::Binance, "c:BTC&limit=1", Span::Year, kNow).empty());
  EXPECT_EQ(candleRequests(e, CandleSource::Binance, "c:BTC", Span::Year, kNow),
            std::vector<std::string>{"https://api.binance.com/api/v3/klines?symbol=BTCUSDT&interval=1d&limit=365"});
}

TEST(CandleReaders, AnswersNotInTheServiceFormAreErrors) {
  EXPECT_FALSE(readCoinbaseCandles(R"({"message":"NotFound"})"));
  EXPECT_FALSE(readBinanceKlines(R"({"code":-1121,"msg":"Invalid symbol."})"));
  EXPECT_FALSE(readYahooChart(R"({"chart":{"result":null,"error":{"code":"Not Found"}}})"));
  EXPECT_FALSE(readYahooChart("<html>"));
  EXPECT_FALSE(readUpbitCandles(R"({"error":{"name":404,"message":"Code not found"}})"));
  // Upbit's bucket start is UTC without a zone; other forms are skipped.
  auto u = readUpbitCandles(
      R"([{"candle_date_time_utc":"2027-01-15T08:00:00","opening_price":1,"high_price":3,"low_price":0.5,)"
      R"("trade_price":2,"timestamp":1800000299000,"candle_acc_trade_volume":7},)"
      R"({"candle_date_time_utc":"2027-01-15T08:00:00+09:00","trade_price":2},{"trade_price":2},"x"])");
  ASSERT_TRUE(u);
  ASSERT_EQ(u->size(), 1u);
  EXPECT_EQ((*u)[0], (Candle{kNow, 1, 3, 0.5, 2, 7}));
  // Rows of the wrong shape are skipped, not taken.
  auto c = readCoinbaseCandles(R"([[1,2],"x",[1800000000,1,3,2,2.5,9]])");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->size(), 1u);
  EXPECT_EQ((*c)[0], (Candle{kNow, 2, 3, 1, 2.5, 9}));
  auto y = readYahooChart(R"({"chart":{"result":[{"meta":{}}],"error":null}})");
  ASSERT_TRUE(y);
  EXPECT_TRUE(y->empty());
}

}  // namespace
}  // namespace tw::test
