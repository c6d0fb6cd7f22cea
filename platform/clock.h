#pragma once
// Time as the program sees it. Every loop sleeps through a Clock so that tests
// can run the 20-second, 700-millisecond and daily rules on a manual clock.
#include <chrono>
#include <memory>
#include <stop_token>

namespace tw {

using Millis = std::chrono::milliseconds;
using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime now() = 0;
  virtual MonoTime mono() = 0;
  // Sleeps for d. Returns false when stop was requested before d passed.
  virtual bool sleepFor(Millis d, std::stop_token stop = {}) = 0;
  // Sleeps until the monotonic clock reaches t; false when stopped first.
  virtual bool sleepUntil(MonoTime t, std::stop_token stop = {}) {
    auto left = std::chrono::duration_cast<Millis>(t - mono());
    return sleepFor(left.count() > 0 ? left : Millis{0}, stop);
  }
};

// The machine's clocks; sleeps wake early when stop is requested.
std::shared_ptr<Clock> realClock();

}  // namespace tw
