// The broker's chart inquiries against the loopback broker host in its own
// answer forms: the pages of a year's daily rows and of a day's minutes, the
// minutes made five-minute candles, and the history worker filling a stock's
// series through a connected broker, one that fails and one that comes back.
#include <gtest/gtest.h>

#include <atomic>

#include "broker/kis_chart.h"
#include "kis_fixture.h"
#include "market/history/history_worker.h"

namespace tw::test {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;  // 2027-01-15 08:00 UTC, 17:00 in Seoul, a Friday
constexpr int64_t kMinute = 60 * 1000;
constexpr int64_t kSeoulSessionStart = kNow - 8 * 60 * kMinute;  // 09:00 in Seoul

int64_t wall(Clock& c) { return std::chrono::duration_cast<Millis>(c.now().time_since_epoch()).count(); }

// Weekdays from first to the day of kNow, one bar each, prices rising.
std::vector<KisServer::Bar> dailyBars(int64_t firstDay, double base) {
  std::vector<KisServer::Bar> out;
  for (int64_t d = firstDay / kDayMs * kDayMs; d <= kNow / kDayMs * kDayMs; d += kDayMs) {
    const int weekday = static_cast<int>((d / kDayMs + 4) % 7);  // 0 Sunday
    if (weekday == 0 || weekday == 6) continue;
    const double c = base + static_cast<double>(out.size());
    out.push_back({d, c - 1, c + 3, c - 2, c, 1000.0 + static_cast<double>(out.size())});
  }
  return out;
}

// Bars of stepMs from start, count of them, skipping [gapFrom, gapTo).
std::vector<KisServer::Bar> intradayBars(int64_t start, int64_t stepMs, int count, double base, int64_t gapFrom = 0,
                                         int64_t gapTo = 0) {
  std::vector<KisServer::Bar> out;
  for (int i = 0; i < count; ++i) {
    const int64_t t = start + i * stepMs;
    if (t >= gapFrom && t < gapTo) continue;
    const double c = base + i;
    out.push_back({t, c - 2, c + 1, c - 3, c, 10.0 + i});
  }
  return out;
}

struct KisChartTest : KisFixture {
  KisClient kis{KisKey{kOtherKey, kOtherSecret, "real"}, deps()};
  std::vector<Millis> waits;
  ChartSleep sleep = [this](Millis d) {
    waits.push_back(d);
    return true;
  };

  KisChartTest() {
    // Samsung: a year and a bit of days; today's session in minutes but for
    // ten minutes without trades; yesterday's last minute, which the
    // minute inquiry no longer answers.
    auto minutes = intradayBars(kSeoulSessionStart, kMinute, 390, 70000, kSeoulSessionStart + 120 * kMinute,
                                kSeoulSessionStart + 130 * kMinute);
    minutes.push_back({kSeoulSessionStart - kDayMs + 389 * kMinute, 1, 1, 1, 1, 1});
    real.setCharts("005930", dailyBars(kNow - 400 * kDayMs, 60000), minutes);
    // Apple: five-minute bars of more than a session, and its days.
    real.setCharts("NAS/AAPL", dailyBars(kNow - 400 * kDayMs, 150), intradayBars(kNow - 150 * 5 * kMinute, 5 * kMinute, 150, 180));
  }

  std::vector<KisServer::Request> requestsTo(const std::string& path) {
    std::vector<KisServer::Request> out;
    for (const auto& r : real.requests())
      if (r.path == path) out.push_back(r);
    return out;
  }
};

TEST_F(KisChartTest, DomesticDaysComeInPagesOfAHundredBackToAYearAgo) {
  auto got = kisCandles(kis, StockSym{"005930", "KRX", "Samsung"}, Span::Year, kNow, sleep);
  ASSERT_TRUE(got) << got.error();
  auto pages = requestsTo(KisServer::kDomesticDailyPath);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].params.at("FID_INPUT_DATE_1"), "20260115");
  EXPECT_EQ(pages[0].params.at("FID_INPUT_DATE_2"), "20270115");
  EXPECT_EQ(pages[0].params.at("FID_PERIOD_DIV_CODE"), "D");
  EXPECT_EQ(pages[0].headers.at("tr_id"), "FHKST03010100");
  // Each page ends the day before the oldest row of the one before.
  for (size_t i = 1; i < pages.size(); ++i)
    EXPECT_LT(pages[i].params.at("FID_INPUT_DATE_2"), pages[i - 1].params.at("FID_INPUT_DATE_2"));
  // A weekday a row from 2026-01-15 (a Thursday) to 2027-01-15.
  const auto all = dailyBars(kNow - 400 * kDayMs, 60000);
  size_t inYear = 0;
  for (const auto& b : all) inYear += b.t >= kNow - 365 * kDayMs - kDayMs + 1 ? 1 : 0;
  Series year = Series::daily();
  year.merge(*got, kNow);
  EXPECT_EQ(year.candles().size(), inYear);
  EXPECT_EQ(year.candles().back(), (Candle{kNow / kDayMs * kDayMs, all.back().open, all.back().high, all.back().low,
                                           all.back().close, all.back().volume}));
  // The pages were paced.
  EXPECT_EQ(waits, (std::vector<Millis>{chartPace("real"), chartPace("real")}));
}

TEST_F(KisChartTest, DomesticMinutesBecomeFiveMinuteCandlesOfTheSession) {
  auto got = kisCandles(kis, StockSym{"005930", "KRX", "Samsung"}, Span::Day, kNow, sleep);
  ASSERT_TRUE(got) << got.error();
  auto pages = requestsTo(KisServer::kDomesticMinutesPath);
  // After the close the first page starts at it; 30 minutes a page back to the open.
  ASSERT_EQ(pages.size(), 13u);
  EXPECT_EQ(pages[0].params.at("FID_INPUT_HOUR_1"), "153000");
  EXPECT_EQ(pages[1].params.at("FID_INPUT_HOUR_1"), "145900");
  EXPECT_EQ(pages[0].headers.at("tr_id"), "FHKST03010200");
  // 78 buckets of the session but the two without trades.
  ASSERT_EQ(got->size(), 76u);
  EXPECT_EQ(got->front(), (Candle{kSeoulSessionStart, 69998, 70005, 69997, 70004, 10 + 11 + 12 + 13 + 14}));
  for (size_t i = 1; i < got->size(); ++i) {
    EXPECT_EQ((*got)[i].t % kFiveMinutesMs, 0);
    EXPECT_GT((*got)[i].t, (*got)[i - 1].t);
    EXPECT_NE((*got)[i].t, kSeoulSessionStart + 120 * kMinute) << "a bucket without trades stays a gap";
  }
  EXPECT_EQ(got->back().t, kSeoulSessionStart + 385 * kMinute);
  EXPECT_EQ(got->back().close, 70389);
}

TEST_F(KisChartTest, OverseasDaysAndFiveMinuteCandles) {
  const StockSym apple{"AAPL", "NASDAQ", "Apple"};
  auto year = kisCandles(kis, apple, Span::Year, kNow, sleep);
  ASSERT_TRUE(year) << year.error();
  auto pages = requestsTo(KisServer::kOverseasDailyPath);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0].params.at("BYMD"), "");
  EXPECT_EQ(pages[0].params.at("EXCD"), "NAS");
  EXPECT_EQ(pages[0].headers.at("tr_id"), "HHDFS76240000");
  EXPECT_FALSE(pages[1].params.at("BYMD").empty());
  EXPECT_EQ(year->front().t, kNow / kDayMs * kDayMs);  // newest first, as the pages come

  auto day = kisCandles(kis, apple, Span::Day, kNow, sleep);
  ASSERT_TRUE(day) << day.error();
  auto minutes = requestsTo(KisServer::kOverseasMinutesPath);
  ASSERT_EQ(minutes.size(), 1u);
  EXPECT_EQ(minutes[0].params.at("NMIN"), "5");
  EXPECT_EQ(minutes[0].params.at("NREC"), "120");
  EXPECT_EQ(minutes[0].headers.at("tr_id"), "HHDFS76950200");
  ASSERT_EQ(day->size(), 120u);
  EXPECT_EQ(day->back(), (Candle{kNow - 5 * kMinute, 327, 330, 326, 329, 159}));
}

TEST_F(KisChartTest, ARefusedPageFailsTheFetchAndTheSecondLimitIsAskedOnceMore) {
  const StockSym samsung{"005930", "KRX", "Samsung"};
  // Too many requests in the second: asked again after a pace.
  real.limitBurst(1, "005930");
  ASSERT_TRUE(kisCandles(kis, samsung, Span::Year, kNow, sleep));
  EXPECT_EQ(requestsTo(KisServer::kDomesticDailyPath).size(), 4u);
  // A page refused for good fails the whole fetch.
  real.push(KisServer::kDomesticDailyPath, 200,
            R"({"rt_cd":"1","msg_cd":"OPSQ0002","msg1":"없는 서비스 코드 입니다"})");
  auto got = kisCandles(kis, samsung, Span::Year, kNow, sleep);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "없는 서비스 코드 입니다");
  // A stop between pages ends it too.
  auto stopped = kisCandles(kis, samsung, Span::Day, kNow, [](Millis) { return false; });
  EXPECT_FALSE(stopped);
  EXPECT_EQ(requestsTo(KisServer::kDomesticMinutesPath).size(), 1u);
  // Something that is no stock code is not sent.
  EXPECT_FALSE(kisCandles(kis, StockSym{"00593&X=1", "KRX", ""}, Span::Day, kNow, sleep));
}

TEST(KisChartRows, EmptyAndUnreadableRowsAreSkipped) {
  Json answer = Json::parse(R"({"rt_cd":"0","output1":{},"output2":[
    {"stck_bsop_date":"20270115","stck_clpr":"71,000","stck_oprc":"70500","stck_hgpr":"71500","stck_lwpr":"70000","acml_vol":"123"},
    {"stck_bsop_date":"","stck_clpr":"","stck_oprc":"","stck_hgpr":"","stck_lwpr":"","acml_vol":""},
    {"stck_bsop_date":"2027-01-14","stck_clpr":"1"}, 5]})");
  auto rows = readKisDomesticDaily(answer);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (Candle{kNow / kDayMs * kDayMs, 70500, 71500, 70000, 71000, 123}));
  EXPECT_TRUE(readKisOverseasDaily(Json::parse(R"({"output2":null})")).empty());
  // Minutes are Korean times: 09:00 in Seoul is midnight UTC.
  auto minutes = readKisDomesticMinutes(Json::parse(
      R"({"output2":[{"stck_bsop_date":"20270115","stck_cntg_hour":"090000","stck_prpr":"2","stck_oprc":"1","stck_hgpr":"3","stck_lwpr":"1","cntg_vol":"9"}]})"));
  ASSERT_EQ(minutes.size(), 1u);
  EXPECT_EQ(minutes[0].t, kSeoulSessionStart);
}

// The history worker with a stock key: live quotes alone until a broker is
// connected, then both series through it, one span a round.
TEST_F(KisChartTest, TheHistoryWorkerFillsAStockThroughTheConnectedBroker) {
  std::atomic<bool> connected = false;
  HistoryInputs in;
  in.clock = clock;
  in.brokerConnected = [&] { return connected.load(); };
  in.stockCandles = [&](std::string_view sym, Span span, std::stop_token) {
    return kisCandles(kis, StockSym{std::string(sym), "KRX", ""}, span, wall(*clock), sleep);
  };
  HistoryWorker w(std::make_shared<HistoryStore>(""), in);
  const std::string key = "s:005930";
  w.want({key});
  w.round();
  EXPECT_TRUE(w.store().view(key, Span::Day, wall(*clock)).liveOnly);
  EXPECT_TRUE(real.requests().empty());

  connected = true;
  w.round();
  EXPECT_EQ(w.store().candles(key, Span::Day, wall(*clock))->size(), 76u);
  EXPECT_TRUE(w.store().candles(key, Span::Year, wall(*clock))->empty()) << "one span a round";
  EXPECT_FALSE(w.store().view(key, Span::Day, wall(*clock)).liveOnly);
  w.round();
  EXPECT_GT(w.store().candles(key, Span::Year, wall(*clock))->size(), 250u);

  // The broker fails the day's refresh: the series stays, and is asked again later.
  const int before = real.count(KisServer::kDomesticMinutesPath);
  real.push(KisServer::kDomesticMinutesPath, 500, R"({"rt_cd":"1","msg_cd":"EGW00500","msg1":"시스템 오류"})");
  clock->advance(kHistoryDayRefresh);
  w.round();
  EXPECT_EQ(real.count(KisServer::kDomesticMinutesPath), before + 1);
  EXPECT_EQ(w.store().candles(key, Span::Day, wall(*clock))->size(), 76u);
  w.round();
  EXPECT_EQ(real.count(KisServer::kDomesticMinutesPath), before + 1) << "not before the retry wait";
  clock->advance(kHistoryFirstRetry);
  w.round();
  EXPECT_EQ(real.count(KisServer::kDomesticMinutesPath), before + 1 + 13);
  EXPECT_EQ(w.store().candles(key, Span::Day, wall(*clock))->size(), 76u);
}

}  // namespace
}  // namespace tw::test
