#pragma once
// A clock that moves only when the test advances it. Sleepers wake when the
// time they wait for is reached; waitForSleepers lets a test know that its
// tasks have come round to their next sleep.
#include <condition_variable>
#include <set>
#include <mutex>

#include "platform/clock.h"

namespace tw::fake {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(WallTime start = WallTime{std::chrono::seconds{1'800'000'000}});

  WallTime now() override;
  MonoTime mono() override;
  bool sleepFor(Millis d, std::stop_token stop) override;
  bool sleepUntil(MonoTime t, std::stop_token stop) override;

  // Moves both clocks by d and wakes every sleeper whose time has come.
  void advance(Millis d);
  // Sets the wall clock (the monotonic clock is not moved).
  void setWall(WallTime t);
  // Waits (in real time, at most timeout) until at least n tasks sleep with
  // their wake-up time still ahead.
  bool waitForSleepers(int n, Millis timeout = Millis{5000});
  // Waits until some task sleeps with exactly d left from now: it has come
  // round to a sleep of that length.
  bool waitForSleep(Millis d, Millis timeout = Millis{5000});
  int sleepers();

 private:
  std::mutex m_;
  std::condition_variable_any cv_;
  WallTime wall_;
  Millis elapsed_{0};
  // Deadlines of the tasks asleep; those not yet reached count as sleeping.
  std::multiset<Millis> deadlines_;
  int pending() const;
  bool sleepUntilElapsed(std::unique_lock<std::mutex>& lock, Millis until, std::stop_token stop);
};

}  // namespace tw::fake
