#pragma once
// The long-running tasks of the program. The program never stops them, but
// tests and quitting do: destroying the group asks every task to stop and
// waits for it, so nothing outlives what it uses.
#include <algorithm>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>

#include "platform/clock.h"

namespace tw {

class Tasks {
 public:
  ~Tasks() { stopAll(); }

  void spawn(std::function<void(std::stop_token)> fn) {
    std::lock_guard lock(m_);
    if (stopping_) return;
    threads_.emplace_back(std::move(fn));
  }

  // A one-shot timer: fn runs once after d on the clock, unless stopped first.
  // The time counts from the call, not from when the task's thread starts.
  void after(Clock& clock, Millis d, std::function<void()> fn) {
    MonoTime due = clock.mono() + d;
    spawn([&clock, due, fn = std::move(fn)](std::stop_token stop) {
      if (clock.sleepUntil(due, stop)) fn();
    });
  }

  void stopAll() {
    std::list<std::jthread> threads;
    {
      std::lock_guard lock(m_);
      stopping_ = true;
      threads.swap(threads_);
    }
    for (auto& t : threads) t.request_stop();
    threads.clear();  // joins
  }

 private:
  std::mutex m_;
  bool stopping_ = false;
  std::list<std::jthread> threads_;
};

}  // namespace tw
