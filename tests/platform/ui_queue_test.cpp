// The UI thread's queue as the shells drive it: a drain turn asked for once
// per busy spell, tasks in order and in bounded batches, and the end, which
// runs what was queued, drops what comes later and releases its waiters.
#include "platform/ui_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tw {
namespace {

// An event loop of one thread: each scheduled turn is counted; the test
// plays the loop by calling drainBatch.
struct Loop {
  std::atomic<int> turnsAsked{0};
  bool accept = true;
  std::vector<std::string> ran;
  UiQueue queue{[this] {
                  ++turnsAsked;
                  return accept;
                },
                [this](const UiQueue::Task& task) {
                  try {
                    task();
                  } catch (const std::exception& e) {
                    ran.push_back(std::string("caught:") + e.what());
                  }
                }};
  void add(const std::string& name) {
    queue.push([this, name] { ran.push_back(name); });
  }
};

TEST(UiQueue, OneTurnPerBusySpellAndTasksInOrder) {
  Loop loop;
  loop.add("a");
  loop.add("b");
  loop.queue.push([] { throw std::runtime_error("bad"); });
  loop.add("c");
  EXPECT_EQ(loop.turnsAsked, 1);
  EXPECT_FALSE(loop.queue.drainBatch());  // ran empty: the turn ends
  EXPECT_EQ(loop.ran, (std::vector<std::string>{"a", "b", "caught:bad", "c"}));
  loop.add("d");  // a new spell asks for a new turn
  EXPECT_EQ(loop.turnsAsked, 2);
}

TEST(UiQueue, ATurnRunsABoundedBatch) {
  Loop loop;
  for (int i = 0; i < UiQueue::kBatch + 5; ++i) loop.add(std::to_string(i));
  EXPECT_TRUE(loop.queue.drainBatch());
  EXPECT_EQ(loop.ran.size(), static_cast<size_t>(UiQueue::kBatch));
  loop.add("late");  // the turn is still on: none asked for
  EXPECT_EQ(loop.turnsAsked, 1);
  EXPECT_FALSE(loop.queue.drainBatch());
  EXPECT_EQ(loop.ran.size(), static_cast<size_t>(UiQueue::kBatch + 6));
  EXPECT_EQ(loop.ran.back(), "late");
}

TEST(UiQueue, ATurnThatCouldNotBeAskedIsAskedAgain) {
  Loop loop;
  loop.accept = false;
  loop.add("a");
  loop.accept = true;
  loop.add("b");
  EXPECT_EQ(loop.turnsAsked, 2);
  EXPECT_FALSE(loop.queue.drainBatch());
  EXPECT_EQ(loop.ran, (std::vector<std::string>{"a", "b"}));
}

TEST(UiQueue, FinishRunsWhatWasQueuedThenDropsTheRest) {
  Loop loop;
  loop.add("a");
  loop.queue.push([&] {
    loop.ran.push_back("b");
    loop.add("queued by b");
  });
  loop.queue.finish();
  EXPECT_EQ(loop.ran, (std::vector<std::string>{"a", "b", "queued by b"}));
  loop.add("after the end");
  EXPECT_FALSE(loop.queue.drainBatch());
  EXPECT_EQ(loop.ran.size(), 3u);

  // Work that keeps queueing more is cut off at the bound.
  Loop endless;
  std::function<void()> again = [&] { endless.queue.push(again); };
  endless.queue.push(again);
  endless.queue.finish();
  EXPECT_FALSE(endless.queue.drainBatch());
}

TEST(UiQueue, AWaiterReturnsOnceItsTaskRanOrWasDropped) {
  Loop loop;
  std::atomic<bool> ranIt{false}, returned{false};
  std::thread waiter([&] {
    loop.queue.pushAndWait([&] { ranIt = true; });
    returned = true;
  });
  while (loop.turnsAsked == 0) std::this_thread::yield();
  EXPECT_FALSE(returned);
  EXPECT_FALSE(loop.queue.drainBatch());
  waiter.join();
  EXPECT_TRUE(ranIt);

  // Work asked for after the end never runs, and its waiter is not left waiting.
  Loop ended;
  ended.queue.finish();
  std::thread late([&] { ended.queue.pushAndWait([&] { ended.ran.push_back("never"); }); });
  late.join();  // returns: the task was dropped
  EXPECT_TRUE(ended.ran.empty());
}

}  // namespace
}  // namespace tw
