#include "platform/clock.h"

#include <condition_variable>
#include <mutex>

namespace tw {
namespace {

class RealClock final : public Clock {
 public:
  WallTime now() override { return std::chrono::system_clock::now(); }
  MonoTime mono() override { return std::chrono::steady_clock::now(); }

  bool sleepFor(Millis d, std::stop_token stop) override {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
  }
};

}  // namespace

std::shared_ptr<Clock> realClock() {
  static auto clock = std::make_shared<RealClock>();
  return clock;
}

}  // namespace tw
