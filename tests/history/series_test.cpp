// The 5-minute and daily series built from source candles and live ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "market/history/series.h"

namespace tw::test {
namespace {

constexpr int64_t kMin = 60 * 1000;
// 2027-01-15 08:00:00 UTC: a 5-minute and an hour boundary.
constexpr int64_t kNow = 1'800'000'000'000;

Candle at(int64_t t, double close) { return Candle{t, close, close, close, close, 1}; }

std::vector<int64_t> times(const Series& s) {
  std::vector<int64_t> out;
  for (const Candle& c : s.candles()) out.push_back(c.t);
  return out;
}

TEST(Series, SourceCandlesSortIntoOneCandlePerBucket) {
  struct Case {
    const char* what;
    std::vector<Candle> in;
    std::vector<int64_t> times;
    std::vector<double> closes;
  };
  const int64_t t0 = kNow - 60 * kMin;
  const std::vector<Case> cases = {
      {"newest first, as Coinbase answers", {at(t0 + 10 * kMin, 3), at(t0 + 5 * kMin, 2), at(t0, 1)},
       {t0, t0 + 5 * kMin, t0 + 10 * kMin}, {1, 2, 3}},
      {"a duplicate replaces the earlier candle", {at(t0, 1), at(t0, 7)}, {t0}, {7}},
      {"a time inside a bucket lands on its start", {at(t0 + 2 * kMin + 1234, 4)}, {t0}, {4}},
      {"a gap stays a gap", {at(t0, 1), at(t0 + 30 * kMin, 2)}, {t0, t0 + 30 * kMin}, {1, 2}},
      {"no price, NaN and the future are skipped",
       {at(t0, 0), at(t0 + 5 * kMin, NAN), at(kNow + 10 * kMin, 5), at(t0 + 10 * kMin, -1)}, {}, {}},
      {"older than 24 hours falls out", {at(kNow - 24 * 60 * kMin - 5 * kMin, 1), at(kNow - 24 * 60 * kMin, 2)},
       {kNow - 24 * 60 * kMin}, {2}},
  };
  for (const Case& c : cases) {
    Series s = Series::intraday();
    s.merge(c.in, kNow);
    EXPECT_EQ(times(s), c.times) << c.what;
    std::vector<double> closes;
    for (const Candle& k : s.candles()) closes.push_back(k.close);
    EXPECT_EQ(closes, c.closes) << c.what;
  }
}

TEST(Series, MissingOpenHighLowComeFromTheClose) {
  Series s = Series::intraday();
  s.merge({Candle{kNow - 5 * kMin, NAN, NAN, NAN, 10, 0}, Candle{kNow - 10 * kMin, 8, 9, 12, 11, NAN}}, kNow);
  ASSERT_EQ(s.candles().size(), 2u);
  // A high below the close or a low above it widens to hold them.
  EXPECT_EQ(s.candles()[0], (Candle{kNow - 10 * kMin, 8, 11, 8, 11, 0}));
  EXPECT_EQ(s.candles()[1], (Candle{kNow - 5 * kMin, 10, 10, 10, 10, 0}));
}

TEST(Series, LiveTicksExtendTheSeries) {
  Series s = Series::intraday();
  s.merge({at(kNow - 10 * kMin, 100)}, kNow);
  const int64_t b = kNow;  // a new bucket
  EXPECT_TRUE(s.tick(b + 1000, 101, 0, b + 1000));
  EXPECT_TRUE(s.tick(b + 2000, 99, 0, b + 2000));
  EXPECT_TRUE(s.tick(b + 3000, 100.5, 0, b + 3000));
  ASSERT_EQ(s.candles().size(), 2u);
  EXPECT_EQ(s.candles()[1], (Candle{b, 101, 101, 99, 100.5, 0}));
  // The bucket before (kNow - 5 min) had no tick and no candle: it stays missing.
  EXPECT_EQ(times(s), (std::vector<int64_t>{kNow - 10 * kMin, b}));

  // The same quote again, and a quote older than the last, change nothing.
  EXPECT_FALSE(s.tick(b + 3000, 100.5, 0, b + 3000));
  EXPECT_FALSE(s.tick(b + 2500, 50, 0, b + 3000));
  EXPECT_EQ(s.candles()[1].close, 100.5);
  EXPECT_EQ(s.candles()[1].low, 99);

  // A tick after a gap opens its own bucket.
  const int64_t later = b + 47 * kMin;
  EXPECT_TRUE(s.tick(later, 102, 0, later));
  EXPECT_EQ(times(s).back(), b + 45 * kMin);
  EXPECT_EQ(s.candles().back(), (Candle{b + 45 * kMin, 102, 102, 102, 102, 0}));
}

TEST(Series, AFetchedCandleKeepsTheLiveCloseOfTheBucketBeingTicked) {
  Series s = Series::intraday();
  s.tick(kNow + 4 * kMin, 105, 0, kNow + 4 * kMin);
  // The source's view of the same bucket came from before the last tick.
  s.merge({Candle{kNow, 100, 104, 98, 103, 12}, Candle{kNow - 5 * kMin, 97, 99, 96, 98, 3}}, kNow + 4 * kMin);
  ASSERT_EQ(s.candles().size(), 2u);
  EXPECT_EQ(s.candles()[1], (Candle{kNow, 100, 105, 98, 105, 12}));
  EXPECT_EQ(s.candles()[0], (Candle{kNow - 5 * kMin, 97, 99, 96, 98, 3}));
}

TEST(Series, DailyBucketsSplitAtMidnightUtc) {
  Series d = Series::daily();
  Series i = Series::intraday();
  // kNow is 08:00 UTC; midnight is 8 hours before.
  const int64_t midnight = kNow - 8 * 60 * kMin;
  double price = 1;
  for (int64_t t : {midnight - kMin, midnight, midnight + kMin}) {
    d.tick(t, price, 5000 * price, t);
    i.tick(t, price, 0, t);
    price += 1;
  }
  EXPECT_EQ(times(d), (std::vector<int64_t>{midnight - kDayMs, midnight}));
  ASSERT_EQ(d.candles().size(), 2u);
  EXPECT_EQ(d.candles()[0], (Candle{midnight - kDayMs, 1, 1, 1, 1, 5000}));
  // The new day opens at its first quote; the day's volume so far comes with the quote.
  EXPECT_EQ(d.candles()[1], (Candle{midnight, 2, 3, 2, 3, 15000}));
  EXPECT_EQ(times(i), (std::vector<int64_t>{midnight - 5 * kMin, midnight}));
}

TEST(Series, TheWindowSlidesWithTheClock) {
  Series s = Series::intraday();
  s.merge({at(kNow - 23 * 60 * kMin, 1), at(kNow - 60 * kMin, 2)}, kNow);
  // A candle stays while any of its five minutes is inside the window.
  s.trim(kNow + 60 * kMin);
  EXPECT_EQ(times(s).size(), 2u);
  s.trim(kNow + 65 * kMin);
  EXPECT_EQ(times(s), (std::vector<int64_t>{kNow - 60 * kMin}));
  Series y = Series::daily();
  y.merge({at(kNow - 364 * kDayMs, 1), at(kNow - 366 * kDayMs, 2)}, kNow);
  EXPECT_EQ(y.candles().size(), 1u);
}

TEST(Series, MinuteCandlesAggregateIntoFiveMinuteOnes) {
  struct Case {
    const char* what;
    std::vector<Candle> in;
    std::vector<Candle> out;
  };
  const Case cases[] = {
      {"one bucket: first open, last close, widest range, summed volume",
       {{kNow, 10, 12, 9, 11, 1}, {kNow + kMin, 11, 15, 10, 14, 2}, {kNow + 4 * kMin, 14, 14, 8, 13, 3}},
       {{kNow, 10, 15, 8, 13, 6}}},
      {"newest first, as the broker lists them",
       {{kNow + 4 * kMin, 14, 14, 8, 13, 3}, {kNow + kMin, 11, 15, 10, 14, 2}, {kNow, 10, 12, 9, 11, 1}},
       {{kNow, 10, 15, 8, 13, 6}}},
      {"a bucket boundary and a gap",
       {{kNow + 4 * kMin, 1, 1, 1, 1, 1}, {kNow + 5 * kMin, 2, 2, 2, 2, 1}, {kNow + 20 * kMin, 3, 3, 3, 3, 1}},
       {{kNow, 1, 1, 1, 1, 1}, {kNow + 5 * kMin, 2, 2, 2, 2, 1}, {kNow + 20 * kMin, 3, 3, 3, 3, 1}}},
      {"no usable close: left out; missing open, high, low: the close",
       {{kNow, 5, 6, 4, 0, 1}, {kNow + kMin, 0, 0, 0, 7, -1}, {kNow + 2 * kMin, 0, 0, 0, NAN, 1}},
       {{kNow, 7, 7, 7, 7, 0}}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(aggregateCandles(c.in, kFiveMinutesMs), c.out) << c.what;
}

}  // namespace
}  // namespace tw::test
