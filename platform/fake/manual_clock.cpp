#include "platform/fake/manual_clock.h"

#include <algorithm>

namespace tw::fake {
namespace {
const MonoTime kMonoBase = MonoTime{} + std::chrono::hours{1};
}

ManualClock::ManualClock(WallTime start) : wall_(start) {}

WallTime ManualClock::now() {
  std::lock_guard lock(m_);
  return wall_;
}

MonoTime ManualClock::mono() {
  std::lock_guard lock(m_);
  return kMonoBase + elapsed_;
}

bool ManualClock::sleepFor(Millis d, std::stop_token stop) {
  std::unique_lock lock(m_);
  return sleepUntilElapsed(lock, elapsed_ + d, stop);
}

bool ManualClock::sleepUntil(MonoTime t, std::stop_token stop) {
  std::unique_lock lock(m_);
  auto until = std::chrono::duration_cast<Millis>(t - kMonoBase);
  return sleepUntilElapsed(lock, std::max(until, elapsed_), stop);
}

bool ManualClock::sleepUntilElapsed(std::unique_lock<std::mutex>& lock, Millis until, std::stop_token stop) {
  auto it = deadlines_.insert(until);
  cv_.notify_all();
  bool reached = cv_.wait(lock, stop, [&] { return elapsed_ >= until; });
  deadlines_.erase(it);
  cv_.notify_all();
  return reached && !stop.stop_requested();
}

void ManualClock::advance(Millis d) {
  std::lock_guard lock(m_);
  elapsed_ += d;
  wall_ += d;
  cv_.notify_all();
}

void ManualClock::setWall(WallTime t) {
  std::lock_guard lock(m_);
  wall_ = t;
}

bool ManualClock::waitForSleepers(int n, Millis timeout) {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, timeout, [&] { return pending() >= n; });
}

bool ManualClock::waitForSleep(Millis d, Millis timeout) {
  std::unique_lock lock(m_);
  return cv_.wait_for(lock, timeout, [&] { return deadlines_.count(elapsed_ + d) > 0; });
}

int ManualClock::sleepers() {
  std::lock_guard lock(m_);
  return pending();
}

int ManualClock::pending() const {
  return static_cast<int>(std::distance(deadlines_.upper_bound(elapsed_), deadlines_.end()));
}

}  // namespace tw::fake
