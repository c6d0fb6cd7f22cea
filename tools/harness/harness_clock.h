#pragma once
// The harness's clock: the machine's, which browser tests may move ahead
// (harness.skipTime) to get past the program's waiting times, such as the 90
// seconds after start in which no alert fires (counted on the monotonic
// clock), without waiting for them. Both readings move; every sleep stays the
// machine's, so loops keep their real pace.
#include <atomic>
#include <memory>

#include "platform/clock.h"

namespace tw::harness {

class SkippingClock final : public Clock {
 public:
  explicit SkippingClock(std::shared_ptr<Clock> machine) : machine_(std::move(machine)) {}

  WallTime now() override { return machine_->now() + Millis{skipped_.load()}; }
  MonoTime mono() override { return machine_->mono() + Millis{skipped_.load()}; }
  bool sleepFor(Millis d, std::stop_token stop) override { return machine_->sleepFor(d, stop); }

  // Moves both clocks ahead by d (never back).
  void skip(Millis d) {
    if (d.count() > 0) skipped_ += d.count();
  }

 private:
  std::shared_ptr<Clock> machine_;
  std::atomic<int64_t> skipped_{0};
};

}  // namespace tw::harness
