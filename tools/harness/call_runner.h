#pragma once
// Runs the pages' calls off the network thread on a few worker threads. The
// calls of one page run one at a time, in the order sent, as a page expects
// ("Set" then "Settings"); different pages do not wait for each other, so a
// slow call (a channel test, a dialog) holds up only its own page.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tw::harness {

class CallRunner {
 public:
  explicit CallRunner(unsigned threads = 4);
  // Waits for the calls now running; calls still queued are dropped.
  ~CallRunner();

  void post(uint64_t page, std::function<void()> task);

 private:
  void work(std::stop_token stop);

  std::mutex m_;
  std::condition_variable_any cv_;
  std::map<uint64_t, std::deque<std::function<void()>>> queues_;
  std::set<uint64_t> busy_;     // pages with a call running now
  std::deque<uint64_t> ready_;  // pages with calls waiting and none running
  std::vector<std::jthread> threads_;
};

}  // namespace tw::harness
