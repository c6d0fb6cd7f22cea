#pragma once
// Short background jobs, each on a thread of its own so that one slow job
// never holds up another. Finished threads are joined when the next job
// starts; destroying the group waits for the jobs still running.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace tw {

class Jobs {
 public:
  ~Jobs() { wait(); }

  void run(std::function<void()> fn) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(m_);
    reapLocked();
    running_.push_back(Job{std::thread([fn = std::move(fn), done] {
                             fn();
                             done->store(true);
                           }),
                           done});
  }

  // Waits for every job started so far.
  void wait() {
    std::list<Job> jobs;
    {
      std::lock_guard lock(m_);
      jobs.swap(running_);
    }
    for (auto& j : jobs) j.thread.join();
  }

 private:
  struct Job {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void reapLocked() {
    for (auto it = running_.begin(); it != running_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = running_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::mutex m_;
  std::list<Job> running_;
};

}  // namespace tw
