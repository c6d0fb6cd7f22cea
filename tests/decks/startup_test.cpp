// The decks in the program's start: the stored layout's coins are streamed,
// relayout runs once the application has started, and the pump runs.
#include <gtest/gtest.h>

#include <thread>

#include "base/log.h"
#include "app/startup.h"
#include "deck_builders.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

struct DeckStartup : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  std::unique_ptr<Program> program;
  std::jthread runner;

  void SetUp() override { setLogSink([](std::string_view) {}); }
  void start() {
    StartupOptions opts;
    opts.openLogFile = false;
    program = startUp(fake.platform(dir.str()), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!fake.shell->running()) std::this_thread::yield();
  }
  void TearDown() override {
    fake.shell->quit();
    if (runner.joinable()) runner.join();
    fake.shell->drain();
    if (program) program->svc->tasks.stopAll();
    setLogSink(nullptr);
  }
};

TEST_F(DeckStartup, StoredDecksAreStreamedAndShownFromTheStart) {
  std::filesystem::create_directories(dir.path() / "Tickwell");
  StudioLine l = test::crypto(1, {"PEPE", "BTC@Upbit/KRW"});
  dir.write("Tickwell/lines.json", linesText({l}));
  start();
  TickerService& svc = *program->svc;
  EXPECT_EQ(svc.feed->streamLists().coinbase, Keys{"PEPE"});  // the stored layout's coins
  EXPECT_EQ(svc.Layout()[0].Keys, (Keys{"c:PEPE", "x:upbit/KRW:BTC"}));

  fake.shell->start();
  fake.shell->drain();
  // The start-up relayout finds the stored layout unchanged: no event.
  EXPECT_TRUE(fake.shell->eventsNamed("layout").empty());
  // The market hook is relayout (every relayout asks whether a broker is connected).
  std::atomic<int> relayouts{0};
  svc.decks.hooks.brokerConnected = [&] {
    ++relayouts;
    return false;
  };
  svc.feed->marketChanged();
  EXPECT_EQ(relayouts, 1);
  // The pump runs every 250 ms.
  ASSERT_TRUE(fake.clock->waitForSleep(250ms));
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.00001, 0.00002, 0, 0, 1);
  fake.clock->advance(250ms);
  ASSERT_TRUE(fake.clock->waitForSleep(250ms));
  auto quotes = fake.shell->eventsNamed("quotes");
  ASSERT_EQ(quotes.size(), 1u);
  EXPECT_EQ(quotes[0].data[0]["sym"], "PEPE");
  EXPECT_EQ(quotes[0].data[0]["line"], 1);

  // Publishing through the bound operation changes the bars.
  auto r = program->registry.call("StudioPublish", Json::array({Json::array({Json(test::crypto(4, {"ETH"}))})}));
  ASSERT_TRUE(r.ok()) << r.error();
  fake.shell->drain();
  ASSERT_EQ(fake.shell->eventsNamed("layout").size(), 1u);
  EXPECT_EQ(svc.Layout()[0].Bar, 2);
}

}  // namespace
}  // namespace tw
