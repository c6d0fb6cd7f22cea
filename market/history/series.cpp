#include "market/history/series.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

bool usable(double price) { return std::isfinite(price) && price > 0; }

int64_t floorTo(int64_t ms, int64_t step) {
  int64_t b = ms / step;
  if (ms % step < 0) --b;
  return b * step;
}

}  // namespace

std::vector<Candle> aggregateCandles(std::vector<Candle> candles, int64_t stepMs) {
  std::erase_if(candles, [](const Candle& c) { return !usable(c.close); });
  std::stable_sort(candles.begin(), candles.end(), [](const Candle& a, const Candle& b) { return a.t < b.t; });
  std::vector<Candle> out;
  for (const Candle& c : candles) {
    const int64_t bucket = floorTo(c.t, stepMs);
    const double high = usable(c.high) ? std::max(c.high, c.close) : c.close;
    const double low = usable(c.low) ? std::min(c.low, c.close) : c.close;
    const double volume = std::isfinite(c.volume) && c.volume > 0 ? c.volume : 0;
    if (out.empty() || out.back().t != bucket) {
      out.push_back(Candle{bucket, usable(c.open) ? c.open : c.close, high, low, c.close, volume});
      continue;
    }
    Candle& o = out.back();
    o.high = std::max(o.high, high);
    o.low = std::min(o.low, low);
    o.close = c.close;
    o.volume += volume;
  }
  return out;
}

int64_t Series::bucketOf(int64_t ms) const {
  // Floor division, so times before 1970 (never seen, but cheap) stay in order.
  int64_t b = ms / step_;
  if (ms % step_ < 0) --b;
  return b * step_;
}

std::vector<Candle>::iterator Series::find(int64_t bucket) {
  return std::lower_bound(candles_.begin(), candles_.end(), bucket,
                          [](const Candle& c, int64_t t) { return c.t < t; });
}

void Series::merge(const std::vector<Candle>& candles, int64_t nowMs) {
  const int64_t oldest = nowMs - span_;
  for (const Candle& in : candles) {
    if (!usable(in.close)) continue;
    Candle c = in;
    c.t = bucketOf(in.t);
    if (c.t > nowMs || c.t + step_ <= oldest) continue;
    // A source may leave open/high/low out; the close stands in for them.
    if (!usable(c.open)) c.open = c.close;
    if (!usable(c.high)) c.high = std::max(c.open, c.close);
    if (!usable(c.low)) c.low = std::min(c.open, c.close);
    c.high = std::max({c.high, c.open, c.close});
    c.low = std::min({c.low, c.open, c.close});
    if (!std::isfinite(c.volume) || c.volume < 0) c.volume = 0;
    auto it = find(c.t);
    if (it != candles_.end() && it->t == c.t) {
      // The live ticks after the source's answer saw a later price and a
      // wider range than the candle did.
      if (lastTick_ >= c.t + step_ || lastTick_ < c.t) {
        *it = c;
      } else {
        it->open = c.open;
        it->high = std::max(it->high, c.high);
        it->low = std::min(it->low, c.low);
        it->volume = std::max(it->volume, c.volume);
      }
    } else {
      candles_.insert(it, c);
    }
  }
  trim(nowMs);
  // A fetch fills the series at once; the doubling slack of the inserts
  // would stay for good (live ticks add one candle per bucket).
  if (candles_.capacity() > candles_.size() + candles_.size() / 8) candles_.shrink_to_fit();
}

bool Series::tick(int64_t ms, double price, double volume, int64_t nowMs) {
  if (!usable(price) || ms <= 0 || ms < lastTick_) return false;
  if (ms == lastTick_ && !candles_.empty() && candles_.back().close == price) return false;
  const int64_t bucket = bucketOf(ms);
  if (bucket + step_ <= nowMs - span_) return false;
  lastTick_ = ms;
  auto it = find(bucket);
  if (it != candles_.end() && it->t == bucket) {
    it->close = price;
    it->high = std::max(it->high, price);
    it->low = std::min(it->low, price);
  } else {
    // A new bucket opens at the price it was first seen at; buckets missed
    // in between stay missing rather than being made up.
    it = candles_.insert(it, Candle{bucket, price, price, price, price, 0});
  }
  if (std::isfinite(volume) && volume > 0) it->volume = volume;
  trim(nowMs);
  return true;
}

void Series::trim(int64_t nowMs) {
  const int64_t oldest = nowMs - span_;
  auto keep = std::find_if(candles_.begin(), candles_.end(), [&](const Candle& c) { return c.t + step_ > oldest; });
  candles_.erase(candles_.begin(), keep);
}

void Series::restore(const std::vector<Candle>& candles, int64_t lastTick, int64_t nowMs) {
  candles_.clear();
  lastTick_ = 0;
  merge(candles, nowMs);
  lastTick_ = std::min(lastTick, nowMs);
}

}  // namespace tw
