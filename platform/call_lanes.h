#pragma once
// Where the shells run the pages' calls, away from the UI thread: calls that
// wait on the network or on the user (Registry::waits) in a lane of their
// own, so that however many of them stall on a silent server, every other
// call of every window still finds a free worker.
#include <functional>
#include <utility>

#include "platform/worker_pool.h"

namespace tw {

class CallLanes {
 public:
  // Four workers answer the quick calls, which never wait long. The waiting
  // lane is wider: each of its calls ends by its own time-out (at most 15 s
  // a request), and sixteen stalled set-ups still leave the others moving.
  static constexpr unsigned kQuickWorkers = 4;
  static constexpr unsigned kWaitingWorkers = 16;

  void post(bool waits, std::function<void()> job) { (waits ? waiting_ : quick_).post(std::move(job)); }

  // Lets the running calls finish, drops the waiting ones.
  void stop() {
    quick_.stop();
    waiting_.stop();
  }

 private:
  WorkerPool quick_{kQuickWorkers};
  WorkerPool waiting_{kWaitingWorkers};
};

}  // namespace tw
