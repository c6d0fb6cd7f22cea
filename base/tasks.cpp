#include "base/tasks.h"

#include <exception>
#include <string>

#include "base/panic.h"

namespace tw {

void runGuarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    reportPanic(e.what());
  } catch (...) {
    reportPanic("unknown exception");
  }
}

void Tasks::spawn(std::function<void(std::stop_token)> fn) {
  std::lock_guard lock(m_);
  if (stopping_) return;
  auto self = threads_.emplace(threads_.end());
  // The thread cannot reap itself before it is stored: reap takes m_, held here.
  *self = std::jthread([this, self, fn = std::move(fn)](std::stop_token stop) mutable {
    runGuarded([&] { fn(stop); });
    // The body's captures go while stopAll may still be waiting for this
    // thread, so nothing they refer to is touched after the group is gone.
    fn = nullptr;
    reap(self);
  });
}

void Tasks::reap(Threads::iterator self) {
  std::lock_guard lock(m_);
  // stopAll has taken the list and joins this thread itself.
  if (stopping_) return;
  self->detach();  // only returning is left to do on this thread
  threads_.erase(self);
}

void Tasks::after(Clock& clock, Millis d, std::function<void()> fn) {
  MonoTime due = clock.mono() + d;
  spawn([&clock, due, fn = std::move(fn)](std::stop_token stop) {
    if (clock.sleepUntil(due, stop)) fn();
  });
}

void Tasks::stopAll() {
  Threads threads;
  {
    std::lock_guard lock(m_);
    stopping_ = true;
    threads.swap(threads_);
  }
  for (auto& t : threads) t.request_stop();
  threads.clear();  // joins
}

size_t Tasks::running() const {
  std::lock_guard lock(m_);
  return threads_.size();
}

}  // namespace tw
