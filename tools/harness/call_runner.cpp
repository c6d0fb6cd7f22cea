#include "tools/harness/call_runner.h"

#include <cstdio>
#include <exception>

namespace tw::harness {

CallRunner::CallRunner(unsigned threads) {
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this](std::stop_token stop) { work(stop); });
}

CallRunner::~CallRunner() {
  for (auto& t : threads_) t.request_stop();
  cv_.notify_all();
  threads_.clear();  // joins
}

void CallRunner::post(uint64_t page, std::function<void()> task) {
  std::lock_guard lock(m_);
  auto& queue = queues_[page];
  queue.push_back(std::move(task));
  if (queue.size() == 1 && !busy_.count(page)) {
    ready_.push_back(page);
    cv_.notify_one();
  }
}

void CallRunner::work(std::stop_token stop) {
  for (;;) {
    uint64_t page;
    std::function<void()> task;
    {
      std::unique_lock lock(m_);
      if (!cv_.wait(lock, stop, [&] { return !ready_.empty(); })) return;
      page = ready_.front();
      ready_.pop_front();
      busy_.insert(page);
      task = std::move(queues_[page].front());
    }
    try {
      task();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "harness: a call failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "harness: a call failed\n");
    }
    std::lock_guard lock(m_);
    busy_.erase(page);
    auto& queue = queues_[page];
    queue.pop_front();
    if (queue.empty()) {
      queues_.erase(page);
    } else {
      ready_.push_back(page);
      cv_.notify_one();
    }
  }
}

}  // namespace tw::harness
