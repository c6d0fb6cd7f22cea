#include "alerts/past_conds.h"

#include <algorithm>
#include <cmath>

namespace tw {

bool needsPastPrices(std::string_view code) {
  return code == "chgh" || code == "hi52" || code == "lo52" || code == "rvol";
}

namespace {

// The close an hour before now: the last candle that started at or before
// then, if it is not older than the slack allows.
const Candle* hourAgo(const std::vector<Candle>& day, int64_t nowMs) {
  const int64_t then = nowMs - 60 * 60 * 1000;
  const Candle* found = nullptr;
  for (const Candle& c : day) {
    if (c.t > then) break;
    found = &c;
  }
  if (!found || found->t + kFiveMinutesMs + kHourAgoSlackMs < then) return nullptr;
  return found;
}

// The daily candles before today's (UTC) bucket: today's already holds the
// live price being tested.
std::vector<const Candle*> pastDays(const std::vector<Candle>& year, int64_t nowMs) {
  const int64_t today = nowMs / kDayMs * kDayMs;
  std::vector<const Candle*> out;
  for (const Candle& c : year)
    if (c.t < today && c.t + 365 * kDayMs > today) out.push_back(&c);
  return out;
}

}  // namespace

AlertTest pastTest(std::string_view code, double v, const Quote& q, const PastPrices& past, int64_t nowMs) {
  if (q.Price <= 0 || !std::isfinite(q.Price)) return {};
  if (code == "chgh") {
    if (q.Kind != "crypto") return {};
    const Candle* then = hourAgo(past.day, nowMs);
    if (!then || then->close <= 0) return {};
    return {100 * std::fabs(q.Price / then->close - 1) >= v, true};
  }
  if (code == "hi52" || code == "lo52") {
    auto days = pastDays(past.year, nowMs);
    if (days.empty() || days.front()->t > nowMs / kDayMs * kDayMs - kYearReachMs) return {};
    if (code == "hi52") {
      double high = 0;
      for (const Candle* c : days) high = std::max(high, c->high);
      return {q.Price > high, true};
    }
    double low = days.front()->low;
    for (const Candle* c : days) low = std::min(low, c->low);
    return {q.Price < low, true};
  }
  if (code == "rvol") {
    if (q.Vol <= 0 || !std::isfinite(q.Vol)) return {};
    auto days = pastDays(past.year, nowMs);
    std::vector<double> volumes;
    for (auto it = days.rbegin(); it != days.rend() && volumes.size() < kVolumeDays; ++it)
      if ((*it)->volume > 0) volumes.push_back((*it)->volume);
    if (volumes.size() < kVolumeDays) return {};
    double sum = 0;
    for (double x : volumes) sum += x;
    const double average = sum / kVolumeDays;
    return {q.Vol >= v * average, true};
  }
  return {};
}

}  // namespace tw
