#pragma once
// One price series of a quote key: candles of a fixed length over a window
// that slides with the clock. Candles come from a source's candle interface
// (merge) and from the live quotes (tick); both land in the bucket their time
// falls in, so duplicates replace, out-of-order candles find their place and
// gaps stay gaps.
#include <cstdint>
#include <vector>

namespace tw {

struct Candle {
  int64_t t = 0;  // start of the bucket, Unix milliseconds
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0;

  bool operator==(const Candle&) const = default;
};

inline constexpr int64_t kFiveMinutesMs = 5 * 60 * 1000;
inline constexpr int64_t kDayMs = 24 * 60 * 60 * 1000;

// Candles of a shorter step (one-minute candles, in any order) as candles of
// stepMs, oldest first: the open of the oldest, the close of the newest, the
// widest range and the summed volume. Candles without a usable close are left out.
std::vector<Candle> aggregateCandles(std::vector<Candle> candles, int64_t stepMs);

class Series {
 public:
  // Buckets of stepMs; candles older than spanMs before now fall out.
  Series(int64_t stepMs, int64_t spanMs) : step_(stepMs), span_(spanMs) {}

  // The 5-minute candles of the last 24 hours.
  static Series intraday() { return Series(kFiveMinutesMs, kDayMs); }
  // The daily candles (UTC days) of the last 365 days.
  static Series daily() { return Series(kDayMs, 365 * kDayMs); }

  // Takes a source's candles: each replaces what the series holds for its
  // bucket, except the bucket of the last live tick, which keeps the tick's
  // close and only widens its range. Candles with no usable price, or from the future, are skipped.
  void merge(const std::vector<Candle>& candles, int64_t nowMs);
  // One live quote at ms. A quote older than the last one taken is stale and
  // ignored. volume > 0 sets the bucket's volume (a day's volume so far).
  // Returns whether the series changed.
  bool tick(int64_t ms, double price, double volume, int64_t nowMs);
  // Drops the candles that slid out of the window.
  void trim(int64_t nowMs);

  int64_t bucketOf(int64_t ms) const;
  int64_t step() const { return step_; }
  int64_t span() const { return span_; }
  // Oldest first, one candle per bucket.
  const std::vector<Candle>& candles() const { return candles_; }
  int64_t lastTick() const { return lastTick_; }
  bool empty() const { return candles_.empty(); }

  // Restores a stored series (candles as merge takes them; lastTick as saved).
  void restore(const std::vector<Candle>& candles, int64_t lastTick, int64_t nowMs);

 private:
  std::vector<Candle>::iterator find(int64_t bucket);

  int64_t step_;
  int64_t span_;
  std::vector<Candle> candles_;
  int64_t lastTick_ = 0;
};

}  // namespace tw
