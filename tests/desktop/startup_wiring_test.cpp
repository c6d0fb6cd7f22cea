// The placement pieces as start-up wires them: the watchers run from the
// start sequence, the card window's lost focus reaches the card, and the
// pages' operations are bound.
#include <gtest/gtest.h>

#include <thread>

#include "app/startup.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

struct Started : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  std::unique_ptr<Program> program;
  std::jthread runner;

  void SetUp() override {
    fake.os->attachShell(fake.shell.get());
    StartupOptions opts;
    opts.openLogFile = false;
    program = startUp(fake.platform(dir.str()), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!fake.shell->running()) std::this_thread::yield();
    fake.shell->start();
    fake.shell->drain();
  }
  void TearDown() override {
    fake.shell->quit();
    runner.join();
    fake.shell->drain();
    program->svc->tasks.stopAll();
    fake.shell->drain();
  }
  template <typename P>
  bool eventually(P pred) {
    for (int i = 0; i < 4000; ++i) {
      fake.shell->drain();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

TEST_F(Started, VisibilityWatcherRunsFromTheStartSequence) {
  auto* bar = fake.shell->fakeWindow("bar");
  ASSERT_TRUE(eventually([&] { return bar->visible(); }));
  ASSERT_TRUE(fake.os->reservations().count(bar->handle())) << "the first bar reserves its strip";
  fake.os->setForeground(ForegroundWindow{0x9000, 777, "video", {0, 0, 1920, 1080}});
  ASSERT_TRUE(fake.clock->waitForSleep(Millis{120}));
  fake.clock->advance(Millis{120});
  EXPECT_TRUE(eventually([&] { return !bar->visible(); }));
}

TEST_F(Started, CardLostFocusIsHooked) {
  program->svc->Set(0, "mouse", "take");
  fake.shell->drain();
  ASSERT_TRUE(program->registry.call("OpenCard", Json::parse(R"(["bar", "BTC", 120.5])")).ok());
  auto* card = fake.shell->fakeWindow("card");
  ASSERT_TRUE(card->visible());
  fake.clock->advance(Millis{700});
  card->loseFocus();
  EXPECT_TRUE(eventually([&] { return !card->visible(); }));
  EXPECT_EQ(fake.shell->eventsNamed("cardclosed").size(), 1u);
}

TEST_F(Started, PageOperationsAreBound) {
  for (const char* op : {"Monitors", "SpanInfo", "ReportFlow", "StartDrag", "OpenCard", "CloseCard", "Quote"})
    EXPECT_TRUE(program->registry.has(op)) << op;
  auto quote = program->registry.call("Quote", Json::parse(R"(["BTC"])"));
  ASSERT_TRUE(quote.ok()) << quote.error();
  EXPECT_TRUE(quote.value().is_object());
}

}  // namespace
}  // namespace tw
