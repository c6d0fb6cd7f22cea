// The price history in the running program: the keys of the layout are
// fetched at start, the bound operation History answers the card, and the
// open card hears a "history" event when its symbol's series changes.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/history_wiring.h"
#include "app/startup.h"
#include "app/ticker_service.h"
#include "market/history/history_worker.h"
#include "market/stream_fixture.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;

// Coinbase's form: [time s, low, high, open, close, volume], newest first.
std::string candles(int64_t stepMs, int count, double base) {
  std::string out = "[";
  for (int i = 1; i <= count; ++i) {
    const int64_t t = (kNow / stepMs - i) * stepMs / 1000;
    out += fmt::format("{}[{},{},{},{},{},1]", i > 1 ? "," : "", t, base - i, base + i, base, base + i / 10.0);
  }
  return out + "]";
}

struct HistoryServiceTest : StreamFixture {
  test::TempDir dir;
  std::unique_ptr<Program> program;
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();

  void start() {
    rest.setBody("/products", products({test::coinbaseProduct("BTC", "USD")}));
    Platform p;
    p.shell = shell;
    p.os = std::make_shared<fake::FakeDesktop>();
    p.net = Net{systemHttpClient(), [] { return systemWebSocket(); }};
    p.clock = clock;
    p.endpoints = endpoints();
    p.endpoints.news = rest.url();
    p.endpoints.binanceRest = p.endpoints.yahoo = rest.url();
    p.configDir = dir.str();
    StartupOptions options;
    options.openLogFile = false;
    program = startUp(p, options);
    startSequence(*program);
  }
  void TearDown() override {
    if (program) {
      program->svc->tasks.stopAll();
      program->svc->feed->stop();
      shell->drain();
      program.reset();
    }
    StreamFixture::TearDown();
  }
  Result<Json> history(const std::string& sym, const std::string& span) {
    return program->registry.call("History", Json::array({sym, span}));
  }
};

TEST_F(HistoryServiceTest, TheLayoutsKeysAreFetchedAndTheCardIsAnswered) {
  rest.setBody("/products/BTC-USD/candles", candles(kFiveMinutesMs, 288, 60000));
  start();
  // The sample coins are on the first line; a few are fetched each round.
  ASSERT_TRUE(runUntil([&] {
    auto h = history("BTC", "1d");
    return h && !(*h)["points"].empty();
  }, Millis{1000}));
  auto day = history("BTC", "1d");
  ASSERT_TRUE(day);
  const Json& points = (*day)["points"];
  ASSERT_EQ(points.size(), 288u);
  EXPECT_EQ(points[0], Json::array({kNow - 288 * kFiveMinutesMs, 60028.8}));
  EXPECT_EQ(points[287], Json::array({kNow - kFiveMinutesMs, 60000.1}));
  EXPECT_EQ((*day)["high"], 60288);
  EXPECT_EQ((*day)["low"], 60000 - 288);
  EXPECT_FALSE(day->contains("live"));
  // The key names the same series as the card's symbol.
  EXPECT_EQ(*history("c:BTC", "1d"), *day);

  auto unknown = history("c:NOSUCH", "1y");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->dump(), R"({"points":[],"high":0.0,"low":0.0})");
  auto bad = history("BTC", "5y");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "unknown span: 5y");
}

TEST_F(HistoryServiceTest, TheOpenCardHearsOfItsSymbolsSeries) {
  start();
  auto& svc = *program->svc;
  // The card opens only while the bars take the mouse.
  svc.Set(0, "mouse", "take");
  shell->drain();
  ASSERT_TRUE(program->registry.call("OpenCard", Json::array({"bar", "ETH", 100})));
  ASSERT_EQ(svc.bars.cardSym.get(), "ETH");
  ASSERT_TRUE(history("ETH", "1d"));  // the card asks as it opens
  const auto before = shell->eventsNamed("history").size();
  // A live quote extends the series at the next round.
  svc.feed->set("ETH", "Coinbase", "USD", true, 3210, 3000, 3300, 2900, 100);
  bool ok = runUntil([&] { return shell->eventsNamed("history").size() > before; }, Millis{1000});
  ASSERT_TRUE(ok);
  const auto events = shell->eventsNamed("history");
  EXPECT_EQ(events.back().data, (Json{{"sym", "ETH"}, {"key", "c:ETH"}}));
  auto day = history("ETH", "1d");
  ASSERT_TRUE(day);
  EXPECT_EQ((*day)["points"].back()[1], 3210);
  // Other keys' series change without telling the card.
  for (const auto& e : events) EXPECT_EQ(e.data["sym"], "ETH");
}

}  // namespace
}  // namespace tw
