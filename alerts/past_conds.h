#pragma once
// The conditions that need past prices, answered from a key's price history:
// "chgh" (a move within the last hour), "hi52" and "lo52" (a new 52-week
// high or low) and "rvol" (volume against the 20-day average).
#include <cstdint>
#include <string_view>
#include <vector>

#include "alerts/alert_conds.h"
#include "market/history/series.h"
#include "market/quote.h"

namespace tw {

// A key's history as the evaluation reads it: the 5-minute candles of the
// last day and the daily candles of the last year, oldest first.
struct PastPrices {
  std::vector<Candle> day, year;
};

bool needsPastPrices(std::string_view code);

// How far the history must reach for each test to count: an hour ago within
// one missed candle; 52 weeks within a few days (a listing, holidays); 20
// trading days before today.
inline constexpr int64_t kHourAgoSlackMs = 10 * 60 * 1000;
inline constexpr int64_t kYearReachMs = 360LL * kDayMs;
inline constexpr int kVolumeDays = 20;

// The test of one past-price condition at nowMs. Not applicable when the
// history does not reach far enough, or the quote has no price (or, for
// "rvol", no volume); "chgh" applies to coins and exchange markets only.
AlertTest pastTest(std::string_view code, double value, const Quote& q, const PastPrices& past, int64_t nowMs);

}  // namespace tw
