// The UI-thread queue: order, faults in tasks, waiting for a task.
#include <atomic>
#include <thread>

#include "shell_fixture.h"

namespace tw::test {
namespace {

using UiQueueTest = ShellTest;

TEST_F(UiQueueTest, TasksRunInOrderAndAFaultDoesNotStopTheThread) {
  std::vector<int> ran;
  std::atomic<bool> wrongThread{false};
  runShell([&] {
    for (int i = 0; i < 200; ++i) {
      shell->queue([&, i] {
        if (!shell->onUiThread()) wrongThread = true;
        ran.push_back(i);
        if (i == 50) throw std::runtime_error("task 50 broke");
      });
    }
    // runOnUi waits for its task, which runs after everything queued before it.
    size_t seen = 0;
    shell->runOnUi([&] { seen = ran.size(); });
    EXPECT_EQ(seen, 200u);
  });
  ASSERT_EQ(ran.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_FALSE(wrongThread);
  ASSERT_EQ(panics.size(), 1u);
  EXPECT_EQ(panics[0], "task 50 broke");
}

TEST_F(UiQueueTest, RunOnUiFromTheUiThreadRunsInPlace) {
  bool inPlace = false;
  runShell([&] {
    shell->runOnUi([&] {
      bool inner = false;
      shell->runOnUi([&] { inner = true; });  // would deadlock if it queued
      inPlace = inner;
    });
  });
  EXPECT_TRUE(inPlace);
}

TEST_F(UiQueueTest, StartedComesOnceFromTheUiThreadAndShutdownLast) {
  int started = 0;
  bool startedOnUi = false, shutdown = false;
  options.onStarted = [&] {
    ++started;
    startedOnUi = shell->onUiThread();
  };
  options.onShutdown = [&] { shutdown = true; };
  runShell([&] {});
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(startedOnUi);
  EXPECT_TRUE(shutdown);
}

TEST_F(UiQueueTest, WaitingForTheUiThreadEndsWhenTheShellHasEnded) {
  runShell([&] {});
  // After the end nothing runs any more, and nobody waits forever.
  bool ran = false;
  std::thread late([&] { shell->runOnUi([&] { ran = true; }); });
  late.join();
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace tw::test
