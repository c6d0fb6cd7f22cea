#pragma once
// The program's background tasks. Every task runs on a thread of its own
// under one guard: an exception that escapes its body is reported through
// the panic handler (base/panic.h) and the rest of the program goes on. A
// task's thread is reaped as soon as the task ends, so short tasks (timers,
// one-off jobs, a drag) do not pile up over a long run.
//
// The program never stops its tasks, but tests and quitting do: destroying
// the group asks every task still running to stop and waits for it, so
// nothing outlives what it uses.
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/clock.h"

namespace tw {

// Runs fn, reporting an exception that escapes it as a panic instead of
// letting it end the process.
void runGuarded(const std::function<void()>& fn);

class Tasks {
 public:
  Tasks() = default;
  Tasks(const Tasks&) = delete;
  Tasks& operator=(const Tasks&) = delete;
  ~Tasks() { stopAll(); }

  // Starts fn on a thread of its own; it should return soon after its stop
  // token is signalled. Nothing is started once stopAll has run.
  void spawn(std::function<void(std::stop_token)> fn);

  // A one-shot timer: fn runs once after d on the clock, unless stopped first.
  // The time counts from the call, not from when the task's thread starts.
  void after(Clock& clock, Millis d, std::function<void()> fn);

  // Asks every task to stop and waits for all of them.
  void stopAll();

  // Tasks whose threads have not ended yet.
  size_t running() const;

 private:
  using Threads = std::list<std::jthread>;
  // Called by a task's own thread when its body has returned.
  void reap(Threads::iterator self);

  mutable std::mutex m_;
  bool stopping_ = false;
  Threads threads_;
};

}  // namespace tw
