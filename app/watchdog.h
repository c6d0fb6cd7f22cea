#pragma once
// The UI-thread watchdog: every 5 s it queues a small task on the UI thread
// and waits at most 10 s for it to answer. The first hang of a run is logged
// with the threads' state and reported; later ones are waited out silently.
#include <functional>
#include <stop_token>
#include <string>

#include "platform/clock.h"

namespace tw {

struct WatchdogHooks {
  std::function<void(std::function<void()>)> queueOnUi;  // run a task on the UI thread, no wait
  std::function<void(const std::string&)> sendError;     // the error reporter
};

void watchMainThread(Clock& clock, const WatchdogHooks& hooks, std::stop_token stop);

// What every thread of the process is doing, as far as the system tells.
std::string threadStacks(size_t maxBytes = 1u << 20);

}  // namespace tw
