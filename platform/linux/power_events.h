#pragma once
// Suspend and resume from logind's PrepareForSleep signal on the system bus.
// Without a system bus (containers, some sessions) nothing is reported.
#include <functional>

namespace tw::linux_shell {

// Subscribes on the main loop; onSuspend and onResume run on the UI thread.
void watchSleep(std::function<void()> onSuspend, std::function<void()> onResume);

}  // namespace tw::linux_shell
