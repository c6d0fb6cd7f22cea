// The UI-thread watchdog on a manual clock: one report per run.
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "base/log.h"
#include "app/watchdog.h"
#include "platform/fake/manual_clock.h"

namespace tw {
namespace {

struct WatchdogFixture : ::testing::Test {
  fake::ManualClock clock;
  std::mutex m;
  std::deque<std::function<void()>> uiQueue;  // a UI thread that answers only when told
  std::vector<std::string> errors, logged;

  void SetUp() override {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(m);
      logged.emplace_back(line);
    });
  }
  void TearDown() override { setLogSink(nullptr); }

  WatchdogHooks hooks() {
    WatchdogHooks h;
    h.queueOnUi = [this](std::function<void()> t) {
      std::lock_guard lock(m);
      uiQueue.push_back(std::move(t));
    };
    h.sendError = [this](const std::string& e) {
      std::lock_guard lock(m);
      errors.push_back(e);
    };
    return h;
  }
  void answerAll() {
    std::deque<std::function<void()>> q;
    {
      std::lock_guard lock(m);
      q.swap(uiQueue);
    }
    for (auto& t : q) t();
  }
  size_t queued() {
    std::lock_guard lock(m);
    return uiQueue.size();
  }
  int hangLines() {
    std::lock_guard lock(m);
    int n = 0;
    for (auto& l : logged) n += l.find("main thread not answering for 10s — stacks:\n") != std::string::npos;
    return n;
  }
};

TEST_F(WatchdogFixture, AnsweringThreadIsNeverReported) {
  std::jthread dog([&](std::stop_token st) { watchMainThread(clock, hooks(), st); });
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(clock.waitForSleep(Millis{5000}));
    clock.advance(Millis{5000});
    ASSERT_TRUE(clock.waitForSleep(Millis{10000}));
    ASSERT_EQ(queued(), 1u);
    answerAll();
  }
  dog.request_stop();
  dog.join();
  EXPECT_EQ(hangLines(), 0);
  EXPECT_TRUE(errors.empty());
}

TEST_F(WatchdogFixture, TwoBlocksGiveOneReport) {
  std::jthread dog([&](std::stop_token st) { watchMainThread(clock, hooks(), st); });
  for (int block = 0; block < 2; ++block) {
    ASSERT_TRUE(clock.waitForSleep(Millis{5000}));
    clock.advance(Millis{5000});  // the check is queued
    ASSERT_TRUE(clock.waitForSleep(Millis{10000}));
    clock.advance(Millis{10000});  // and not answered for 10 s
    // The watchdog reports (the first time) and then waits for the late answer.
    for (int i = 0; i < 400 && block == 0 && hangLines() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    answerAll();
  }
  ASSERT_TRUE(clock.waitForSleep(Millis{5000}));
  dog.request_stop();
  dog.join();
  EXPECT_EQ(hangLines(), 1);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "hang: main thread");
}

}  // namespace
}  // namespace tw
