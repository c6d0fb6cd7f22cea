#pragma once
// Suspend and resume from logind's PrepareForSleep signal on the system bus.
// Without a system bus (containers, some sessions) nothing is reported.
#include <functional>

namespace tw::linux_shell {

// Subscribes on the main loop while it lives; onSuspend and onResume run on
// the UI thread. Made and ended on the UI thread.
class SleepWatch {
 public:
  SleepWatch(std::function<void()> onSuspend, std::function<void()> onResume);
  ~SleepWatch();
  SleepWatch(const SleepWatch&) = delete;
  SleepWatch& operator=(const SleepWatch&) = delete;

  struct State;  // shared with the bus callbacks

 private:
  State* state_;
};

}  // namespace tw::linux_shell
