// The alerts in the running program on the fake platform: the alert loop
// and the keep loop of the start sequence, the bound operations, Set("keep")
// and the deck change log of relayout.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "alerts/alerter.h"
#include "alerts/jsonl.h"
#include "base/local_time.h"
#include "base/log.h"
#include "app/startup.h"
#include "decks/deck_builders.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

struct AlertService : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  std::unique_ptr<Program> program;
  std::jthread runner;

  void SetUp() override { setLogSink([](std::string_view) {}); }
  TickerService& start() {
    StartupOptions opts;
    opts.openLogFile = false;
    program = startUp(fake.platform(dir.str()), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!fake.shell->running()) std::this_thread::yield();
    fake.shell->start();
    fake.shell->drain();
    return *program->svc;
  }
  void TearDown() override {
    fake.shell->quit();
    if (runner.joinable()) runner.join();
    fake.shell->drain();
    if (program) program->svc->tasks.stopAll();
    setLogSink(nullptr);
  }
  Result<Json> call(const std::string& name, Json args = Json::array()) {
    return program->registry.call(name, args);
  }
  std::string data(const std::string& name) { return (dir.path() / "Tickwell" / name).string(); }
  // Moves the clock past the alerts' hold and waits for a pass of the alert
  // loop that the start sequence started (nudging the clock on should the
  // loop not have been asleep yet when it moved).
  void passTheHold() {
    Alerter& al = *program->svc->alerter;
    const uint64_t before = al.loopPasses();
    fake.clock->advance(91s);
    for (int i = 0; i < 1000 && al.loopPasses() == before; ++i) {
      std::this_thread::sleep_for(1ms);
      if (i % 50 == 49) fake.clock->advance(1s);
    }
    ASSERT_GT(al.loopPasses(), before) << "the alert loop runs no pass";
  }
  // One evaluation pass now, as the loop makes them, on the test's thread.
  void pass() { program->svc->alerter->checkAlerts(fake.clock->now()); }
};

TEST_F(AlertService, ADeckAlertFiresInTheRunningProgram) {
  TickerService& svc = start();
  StudioLine deck = test::crypto(1, {"PEPE"});
  deck.Name = "Memes";
  AlertRule rule;
  rule.Who = "PEPE";
  rule.C = "up";
  rule.V = 0.00002;
  rule.Grade = 2;
  rule.ID = "p1";
  deck.Alerts = {rule};
  auto published = call("StudioPublish", Json::array({Json::array({Json(deck)})}));
  ASSERT_TRUE(published.ok()) << published.error();

  passTheHold();
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.00001, 0.00001, 0, 0, 1);
  pass();
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.000021, 0.00001, 0, 0, 1);
  pass();
  fake.shell->drain();

  auto alerts = fake.shell->eventsNamed("alert");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].window, "") << "to every window";
  EXPECT_EQ(alerts[0].data["sym"], "PEPE");
  EXPECT_EQ(alerts[0].data["line"], 1);
  EXPECT_EQ(alerts[0].data["act"], "blink,sound,toast");
  auto notes = fake.shell->notifications();
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].title, "Tickwell · PEPE");
  EXPECT_EQ(notes[0].body, "PEPE crossed above 0.00002 · now 0.000021 (+110.00%) · Memes");
  svc.alerter->waitForJobs();
  std::vector<std::string> logged;
  readLines(data(kAlertLog), [&](std::string_view l) { logged.emplace_back(l); });
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(Json::parse(logged[0]), alerts[0].data);

  auto report = call("ReportData");
  ASSERT_TRUE(report.ok()) << report.error();
  ASSERT_EQ(report->at("alerts").size(), 1u);
  EXPECT_EQ(report->at("since"), alerts[0].data["time"]);

  // A new publish reaches the loop: the rule switched off fires no more.
  deck.Alerts[0].Off = true;
  ASSERT_TRUE(call("StudioPublish", Json::array({Json::array({Json(deck)})})).ok());
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.00001, 0.00001, 0, 0, 1);
  pass();
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.000021, 0.00001, 0, 0, 1);
  pass();
  fake.shell->drain();
  EXPECT_EQ(fake.shell->eventsNamed("alert").size(), 1u);
  deck.Alerts[0].Off = false;
  ASSERT_TRUE(call("StudioPublish", Json::array({Json::array({Json(deck)})})).ok());
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.00001, 0.00001, 0, 0, 1);
  pass();
  svc.feed->set("PEPE", "Coinbase", "USD", true, 0.000021, 0.00001, 0, 0, 1);
  pass();
  fake.shell->drain();
  EXPECT_EQ(fake.shell->eventsNamed("alert").size(), 2u);
}

TEST_F(AlertService, BoundOperations) {
  start();
  EXPECT_EQ(call("AlertConds").valueOr(Json()), Json::parse(R"(["up","dn","chg","chgo","amt","chgh","hi52","lo52","rvol"])"));

  ASSERT_TRUE(call("TestAlert", Json::array({2, "blink"})).ok());
  fake.shell->drain();
  auto tests = fake.shell->eventsNamed("testalert");
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].data.dump(), R"({"line":2,"act":"blink"})");
  EXPECT_TRUE(fake.shell->notifications().empty());

  ASSERT_TRUE(call("TestNotification").ok());
  ASSERT_EQ(fake.shell->notifications().size(), 1u);
  EXPECT_EQ(fake.shell->notifications()[0].title, "Tickwell · BTC");
  fake.shell->failNotifications(true);
  auto failed = call("TestNotification");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "notifications are not available");

  ASSERT_TRUE(call("OpenDataFolder").ok());
  EXPECT_EQ(fake.shell->openedFolders(), std::vector<std::string>{dir.file("Tickwell")});

  EXPECT_EQ(call("ReportData").valueOr(Json()).dump(), R"({"alerts":[],"changes":[],"since":"","partial":false})");
}

TEST_F(AlertService, KeepPrunesAtStartAndWhenSet) {
  const WallTime now = fake.clock->now();
  auto record = [](WallTime t, const char* sym) {
    Fired f;
    f.Time = rfc3339(t);
    f.Sym = sym;
    return Json(f).dump() + "\n";
  };
  std::filesystem::create_directories(dir.path() / "Tickwell");
  dir.write("Tickwell/settings.json", R"({"keep":"365"})");
  dir.write("Tickwell/alerts.jsonl", record(now - 400 * 24h, "ANCIENT") + record(now - 40 * 24h, "OLD") +
                                         record(now - 1h, "NEW"));
  start();
  // The keep loop's first pass, at once.
  for (int i = 0; i < 500 && readReport(dir.str() + "/Tickwell").Alerts.size() != 2; ++i)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(readReport(dir.str() + "/Tickwell").Alerts.size(), 2u);

  auto set = call("Set", Json::array({0, "keep", "30"}));
  ASSERT_TRUE(set.ok()) << set.error();
  for (int i = 0; i < 500 && readReport(dir.str() + "/Tickwell").Alerts.size() != 1; ++i)
    std::this_thread::sleep_for(10ms);
  auto left = readReport(dir.str() + "/Tickwell").Alerts;
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].Sym, "NEW");
}

TEST_F(AlertService, RelayoutLogsTheSymbolsARuleBringsAndTakes) {
  TickerService& svc = start();
  auto setRows = [&](std::vector<MarketRow> rows) {
    svc.feed->setCoinbaseMarket(std::move(rows), {});
  };
  setRows({test::row("AAA", 300, 1), test::row("BBB", 200, 1), test::row("CCC", 100, 1)});
  StudioLine deck = test::deck(1, "CR", "Top two");
  deck.Parts = {test::rulePart(test::rule("amt", 2))};
  ASSERT_TRUE(call("StudioPublish", Json::array({Json::array({Json(deck)})})).ok());
  EXPECT_FALSE(std::filesystem::exists(data(kChangeLog))) << "a deck arriving on the bar is no change";

  setRows({test::row("AAA", 300, 1), test::row("BBB", 50, 1), test::row("CCC", 100, 1)});
  svc.relayout();
  auto r = readReport(dir.str() + "/Tickwell");
  ASSERT_EQ(r.Changes.size(), 2u);
  EXPECT_EQ(r.Changes[0].Sym, "CCC");
  EXPECT_EQ(r.Changes[0].Kind, "in");
  EXPECT_EQ(r.Changes[1].Sym, "BBB");
  EXPECT_EQ(r.Changes[1].Kind, "out");
  EXPECT_EQ(r.Changes[0].Deck, "Top two");
  EXPECT_EQ(r.Changes[0].Time, r.Changes[1].Time);
  EXPECT_EQ(r.Since, r.Changes[0].Time);
}

}  // namespace
}  // namespace tw
