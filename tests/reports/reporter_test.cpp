// The reports as the service receives them: the daily loop on the manual
// clock, consent, the error records' rules, the previous run's crash, and
// what a record may never carry.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <thread>

#include "platform/fake/manual_clock.h"
#include "platform/files.h"
#include "platform/net.h"
#include "base/install_id.h"
#include "reports/reporter.h"
#include "reports/usage_record.h"
#include "reports/version.h"
#include "support/exchange_server.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

// Local wall time of a calendar date and time of day.
WallTime localTime(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

struct Reports : ::testing::Test {
  test::TempDir dir;
  test::ExchangeServer service;
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(localTime(2026, 12, 14, 10, 0));
  std::mutex mu;
  Settings settings;
  bool consent = true;
  std::string document = R"({"comps":[],"decks":[{"id":"d1"},{"id":"d2"}]})";
  std::vector<LineInfo> layout;
  std::unique_ptr<Reporter> reporter;
  std::jthread loop;

  void SetUp() override {
    service.on("/api/usage", "", 204);
    settings.Usage = "on";
    settings.Errors = "on";
    settings.ReportsAsked = true;
    ReporterDeps deps;
    deps.dataDir = dir.str();
    deps.endpoint = service.base() + "/";
    deps.http = systemHttpClient();
    deps.clock = clock;
    deps.errorConsent = [this] {
      std::lock_guard lock(mu);
      return consent;
    };
    deps.usage.settings = [this] {
      std::lock_guard lock(mu);
      return settings;
    };
    deps.usage.studioDocument = [this]() -> Result<std::string> {
      std::lock_guard lock(mu);
      return document;
    };
    deps.usage.layout = [this] {
      std::lock_guard lock(mu);
      return layout;
    };
    reporter = std::make_unique<Reporter>(std::move(deps));
  }
  void TearDown() override {
    if (loop.joinable()) {
      loop.request_stop();
      loop.join();
    }
    reporter.reset();
  }
  void startLoop() {
    loop = std::jthread([this](std::stop_token stop) { reporter->watchUsage(stop); });
    ASSERT_TRUE(clock->waitForSleepers(1));
  }
  // One minute on; returns when the loop sleeps again (its post, if any, made).
  void minute() {
    clock->advance(1min);
    ASSERT_TRUE(clock->waitForSleep(60s));
  }
  std::vector<Json> records() {
    std::vector<Json> out;
    for (const auto& body : service.posted()) out.push_back(Json::parse(body));
    return out;
  }
  // Waits for n records from background posts.
  std::vector<Json> recordsWhenThereAre(size_t n) {
    for (int i = 0; i < 500 && service.posted().size() < n; ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(50ms);  // and none more
    return records();
  }
  void with(const std::function<void()>& change) {
    std::lock_guard lock(mu);
    change();
  }
};

TEST_F(Reports, TheDailyLoopPostsAfterTheFirstAndSecondMinuteThenHourly) {
  startLoop();
  std::vector<int64_t> ups;
  for (int m = 1; m <= 121; ++m) {
    minute();
    auto got = records();
    if (got.size() > ups.size()) ups.push_back(got.back()["up"]);
  }
  EXPECT_EQ(ups, (std::vector<int64_t>{1, 2, 61, 121}));
  auto r = records().front();
  // Keys in alphabetical order, the version alone.
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"conns", "day", "decks", "feats", "id", "kind", "lines", "up", "v"}));
  EXPECT_EQ(r["kind"], "day");
  EXPECT_EQ(r["day"], "2026-12-14");
  EXPECT_EQ(r["v"], versionNumber());
  EXPECT_EQ(r["v"], "0.1.1");
  EXPECT_EQ(r["decks"], 2);
  EXPECT_EQ(r["id"], readFile(dir.file(kInstallIdFile)).value_or("?"));
  EXPECT_EQ(service.lastHeader("/api/usage", "Content-Type"), "application/json");
}

TEST_F(Reports, UsageOffPostsNothingAndOnAgainPostsAtTheNextDueTick) {
  with([&] { settings.Usage = "On"; });  // exactly "on" only
  startLoop();
  minute();
  minute();
  EXPECT_TRUE(records().empty());
  with([&] { settings.Usage = "on"; });
  for (int m = 3; m <= 60; ++m) minute();
  EXPECT_TRUE(records().empty()) << "the next due tick is the 61st minute";
  minute();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0]["up"], 61);
}

// Usage on by default, but not a record before the user has seen the
// choice; the first due tick after the answer posts.
TEST_F(Reports, NoUsageRecordBeforeTheUserHasSeenTheChoice) {
  with([&] { settings.ReportsAsked = false; });
  startLoop();
  minute();
  minute();
  EXPECT_TRUE(records().empty());
  with([&] { settings.ReportsAsked = true; });
  for (int m = 3; m <= 61; ++m) minute();
  ASSERT_EQ(records().size(), 1u);
  EXPECT_EQ(records()[0]["up"], 61);
}

TEST(ReportConsent, GrantedOnlyWhenOnAndAsked) {
  struct Case {
    const char* value;
    bool asked;
    bool granted;
  };
  const Case cases[] = {{"on", true, true}, {"on", false, false}, {"off", true, false}, {"", true, false}, {"On", true, false}};
  for (const Case& c : cases) {
    Settings s;
    s.Errors = c.value;
    s.Usage = c.value;
    s.ReportsAsked = c.asked;
    EXPECT_EQ(errorsAgreed(s), c.granted) << c.value << " asked " << c.asked;
    EXPECT_EQ(usageAgreed(s), c.granted) << c.value << " asked " << c.asked;
  }
}

TEST_F(Reports, ARunThatStartsAt2359ReportsBothDays) {
  clock->setWall(localTime(2026, 12, 14, 23, 59) + 30s);
  startLoop();
  minute();  // 00:00:30: the old day, one minute
  minute();  // 00:01:30: the new day's first tick... the second tick of the run
  auto got = records();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]["day"], "2026-12-14");
  EXPECT_EQ(got[0]["up"], 1);
  EXPECT_EQ(got[1]["day"], "2026-12-15");
  EXPECT_EQ(got[1]["up"], 1);
}

TEST_F(Reports, ASuspendAcrossDaysReportsTheDayItBegan) {
  startLoop();
  minute();  // the first record of the day
  // Asleep for two days: the wall clock jumps while the loop waits.
  clock->setWall(clock->now() + 48h);
  minute();
  auto got = records();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["day"], "2026-12-14");
  EXPECT_EQ(got[1]["up"], 2);
  for (int m = 0; m < 60; ++m) minute();
  EXPECT_EQ(records().back()["day"], "2026-12-16");
}

TEST_F(Reports, FeaturesAndConnectionsFollowTheSettingsAndLayout) {
  struct Case {
    const char* what;
    std::function<void(Settings&, std::vector<LineInfo>&)> make;
    std::set<std::string> feats, conns;
    int64_t lines;
  } cases[] = {
      {"nothing in use", [](Settings&, std::vector<LineInfo>&) {}, {}, {}, 0},
      {"settings",
       [](Settings& s, std::vector<LineInfo>&) {
         s.EmailAlerts = true;
         s.Quiet = "22:00-07:00";
         s.Span = "join";
         s.Mouse = "take";
       },
       {"email", "quiet", "join", "take"},
       {},
       0},
      {"owned lines only",
       [](Settings&, std::vector<LineInfo>& l) {
         l.push_back(LineInfo{});
         l.back().Kind = "crypto";
         l.back().Owned = true;
         l.push_back(LineInfo{});
         l.back().Kind = "news";
         l.back().Owned = true;
         l.back().Bar = 2;
         l.push_back(LineInfo{});
         l.back().Kind = "index";  // the automatic index line
       },
       {"bar2"},
       {"crypto", "news"},
       2},
  };
  for (const auto& c : cases) {
    with([&] {
      settings = Settings{};
      settings.Usage = "on";
      settings.ReportsAsked = true;
      layout.clear();
      c.make(settings, layout);
    });
    size_t before = service.posted().size();
    reporter->sendUsage("2026-12-14", 5);
    ASSERT_EQ(service.posted().size(), before + 1) << c.what;
    Json r = records().back();
    std::set<std::string> feats(r["feats"].begin(), r["feats"].end());
    std::set<std::string> conns(r["conns"].begin(), r["conns"].end());
    EXPECT_EQ(feats, c.feats) << c.what;
    EXPECT_EQ(conns, c.conns) << c.what;
    EXPECT_EQ(r["lines"], c.lines) << c.what;
  }
  // An unreadable or foreign document counts as no decks.
  for (std::string doc : {"", "[1]", "{\"decks\":7}", "not json"}) {
    with([&] { document = doc; });
    reporter->sendUsage("2026-12-14", 1);
    EXPECT_EQ(records().back()["decks"], 0) << doc;
  }
}

TEST_F(Reports, ErrorRecordsAreSentOnceEachAtMostTwentyAndOnlyWithConsent) {
  reporter->installID();
  reporter->sendError("hang: main thread");
  reporter->sendError("hang: main thread");
  auto got = recordsWhenThereAre(1);
  ASSERT_EQ(got.size(), 1u);
  std::vector<std::string> keys;
  for (auto it = got[0].begin(); it != got[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "kind", "msg", "v"}));
  EXPECT_EQ(got[0]["kind"], "error");
  EXPECT_EQ(got[0]["msg"], "hang: main thread");
  EXPECT_EQ(got[0]["id"], reporter->installID());

  with([&] { consent = false; });
  reporter->sendError("not agreed");
  with([&] { consent = true; });
  for (int i = 0; i < 25; ++i) reporter->reportError("exchange prices", "fault " + std::to_string(i));
  got = recordsWhenThereAre(20);
  ASSERT_EQ(got.size(), 20u) << "20 a run, the first included";
  // Posted from tasks of their own: they may arrive in any order.
  std::set<std::string> msgs, expected{"hang: main thread"};
  for (const auto& r : got) msgs.insert(r["msg"].get<std::string>());
  for (int i = 0; i < 19; ++i) expected.insert("exchange prices: fault " + std::to_string(i));
  EXPECT_EQ(msgs, expected);
}

TEST_F(Reports, TheMessageIsCutAndAnIdOnlyOnceOneWasRead) {
  reporter->sendError(std::string(290, 'e') + "ééééé" + std::string(50, 'x'));
  auto got = recordsWhenThereAre(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["id"], "") << "no id was read or made yet in this run";
  const std::string msg = got[0]["msg"];
  EXPECT_EQ(msg, std::string(290, 'e') + "ééééé");
}

TEST_F(Reports, AfterConsentMakesTheIdAndReportsThePreviousCrashOnce) {
  ASSERT_TRUE(writeFileAtomic(dir.file("log-prev.txt"),
                              "2026/12/13 09:00:00 started\n2026/12/13 09:10:00 panic: bad_alloc\nwatchdog:\n"
                              "  /home/ana/bin/tickwell(_ZN2tw4Feed4stopEv+0x1) [0x1]\n"));
  reporter->afterConsent();
  reporter->afterConsent();
  auto got = recordsWhenThereAre(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["msg"], "crash: panic: bad_alloc · tw::Feed::stop");
  EXPECT_EQ(got[0]["id"], readFile(dir.file(kInstallIdFile)).value_or("?"));
}

TEST_F(Reports, ARecordNeverCarriesSymbolsKeysPathsOrFeedAddresses) {
  const std::vector<std::string> secret = {"PEPE", "005930", "PSxk2Secret", dir.str(), "/home/ana",
                                           "https://news.example/rss", "Memes"};
  with([&] {
    document = R"({"decks":[{"id":"d1","nm":"Memes","syms":["PEPE","005930"]}],)"
               R"("feeds":["https://news.example/rss"]})";
    LineInfo line;
    line.Kind = "crypto";
    line.Owned = true;
    line.Name = "Memes";
    layout = {line};
  });
  reporter->installID();
  reporter->sendUsage("2026-12-14", 3);
  // Failures whose texts name what they failed on.
  reporter->sendError("studio.json: cannot read " + dir.str() + "/studio.json: Permission denied");
  reporter->reportError("news", "GET https://news.example/rss?key=PSxk2Secret failed");
  reporter->sendError("open \"/home/ana/Documents/x.deck\": gone");
  auto got = recordsWhenThereAre(4);
  ASSERT_EQ(got.size(), 4u);
  for (const auto& body : service.posted())
    for (const auto& s : secret) EXPECT_EQ(body.find(s), std::string::npos) << s << " in " << body;
  bool sawPath = false;
  for (const auto& r : got) sawPath |= r.value("msg", "") == "studio.json: cannot read <path> Permission denied";
  EXPECT_TRUE(sawPath);
}

TEST(ReportableMessage, AddressesAndPathsAreReplaced) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"hang: main thread", "hang: main thread"},
      {"exchange prices: [json.exception.type_error.302] type must be string", "exchange prices: [json.exception.type_error.302] type must be string"},
      {"GET https://a.example/x?y=1 failed", "GET <address> failed"},
      {"cannot write /home/ana/.config/Tickwell/settings.json: No space", "cannot write <path> No space"},
      {"path=\"/tmp/x/y\"", "path=\"<path>\""},
      {"C:\\Users\\ana\\deck.deck gone", "<path> gone"},
      {"50/50 split and a/b", "50/50 split and a/b"},
      {"a / b", "a / b"},
  };
  for (const auto& c : cases) EXPECT_EQ(reportableMessage(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tw
