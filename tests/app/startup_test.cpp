// Start-up on the fake platform: windows, tray, shortcuts, the start
// sequence, second launch, sleep and wake.
#include <gtest/gtest.h>

#include <filesystem>

#include <thread>

#include "base/globals.h"
#include "base/log.h"
#include "app/startup.h"
#include "platform/files.h"
#include "support/exchange_server.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

struct StartupFixture : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  std::unique_ptr<Program> program;
  std::jthread runner;
  std::mutex m;
  std::vector<std::string> logged;

  void SetUp() override {
    setLogSink([this](std::string_view l) {
      std::lock_guard lock(m);
      logged.emplace_back(l);
    });
  }
  void start(bool takeFirstChoices = false, const std::function<void(Platform&)>& adjust = {}) {
    if (takeFirstChoices) {
      fake.shell->takeShortcut("Ctrl+Alt+T");
      fake.shell->takeShortcut("Ctrl+Alt+B");
      fake.shell->takeShortcut("Ctrl+Alt+Shift+B");
    }
    StartupOptions opts;
    opts.openLogFile = false;
    Platform platform = fake.platform(dir.str());
    if (adjust) adjust(platform);
    program = startUp(std::move(platform), opts);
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
  bool loggedLine(const std::string& text) {
    std::lock_guard lock(m);
    for (auto& l : logged)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  int settingsEvents() { return static_cast<int>(fake.shell->eventsNamed("settings").size()); }
  // Timer tasks queue their work after the clock moved; give them the moment.
  bool settingsEventsReach(int n) {
    for (int i = 0; i < 2000 && settingsEvents() < n; ++i) {
      fake.shell->drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return settingsEvents() == n;
  }
};

TEST_F(StartupFixture, WindowsAreCreatedHiddenWithTheirOptions) {
  start();
  struct {
    const char *name, *title, *page;
    int w, h;
    bool onTop, frameless, transparent, taskbar;
  } want[] = {
      {"bar", "Tickwell", "/index.html", 1200, 30, true, true, true, false},
      {"bar2", "Tickwell", "/index.html", 1200, 30, true, true, true, false},
      {"card", "Tickwell", "/card.html", 300, 304, true, true, false, false},
      {"settings", "Tickwell settings", "/settings.html", 980, 940, false, false, false, true},
      {"studio", "Tickwell Studio", "/studio.html", 1600, 940, false, false, false, true},
  };
  auto windows = fake.shell->windows();
  ASSERT_EQ(windows.size(), 5u);
  for (auto& w : want) {
    auto* win = fake.shell->fakeWindow(w.name);
    ASSERT_NE(win, nullptr) << w.name;
    EXPECT_FALSE(win->visible()) << w.name;
    auto& o = win->options();
    EXPECT_EQ(o.title, w.title);
    EXPECT_EQ(o.page, w.page);
    EXPECT_EQ(o.width, w.w);
    EXPECT_EQ(o.height, w.h);
    EXPECT_EQ(o.onTop, w.onTop) << w.name;
    EXPECT_EQ(o.frameless, w.frameless) << w.name;
    EXPECT_EQ(o.transparent, w.transparent) << w.name;
    EXPECT_EQ(o.inTaskbar, w.taskbar) << w.name;
  }
  EXPECT_EQ(fake.shell->fakeWindow("studio")->options().minWidth, 1200);
  EXPECT_EQ(program->options.singleInstanceId, "app.tickwell.ticker");
  EXPECT_FALSE(indexesOn);
}

TEST_F(StartupFixture, StartSequenceRunsOnceAndPlacesThreeTimes) {
  start();
  fake.shell->start();
  fake.shell->start();  // the started event arriving twice
  fake.shell->drain();
  EXPECT_TRUE(fake.shell->fakeWindow("bar")->visible());
  EXPECT_EQ(settingsEvents(), 1);
  ASSERT_TRUE(fake.clock->waitForSleep(Millis{1000}));
  fake.clock->advance(Millis{1000});
  ASSERT_TRUE(fake.clock->waitForSleep(Millis{2000}));
  fake.clock->advance(Millis{2000});
  EXPECT_TRUE(settingsEventsReach(3));
  // No error report before the user has seen the choice, then as chosen.
  EXPECT_FALSE(errorConsent());
  program->svc->Set(0, "reportsAsked", "on");
  EXPECT_TRUE(errorConsent());
  program->svc->Set(0, "errors", "off");
  EXPECT_FALSE(errorConsent());
}

TEST_F(StartupFixture, ClosingSettingsOrStudioOnlyHides) {
  start();
  for (const char* name : {"settings", "studio"}) {
    auto* w = fake.shell->fakeWindow(name);
    w->show();
    EXPECT_FALSE(w->requestClose());
    EXPECT_FALSE(w->visible());
    EXPECT_EQ(fake.shell->fakeWindow(name), w);
  }
}

TEST_F(StartupFixture, SecondLaunchOpensSettings) {
  start();
  fake.shell->secondLaunch();
  fake.shell->drain();
  auto* w = fake.shell->fakeWindow("settings");
  EXPECT_TRUE(w->visible());
  EXPECT_TRUE(w->focused());
}

// The welcome is in the settings window: it opens at every start until the
// user has answered it (a changed setting alone is no answer), and never after.
TEST_F(StartupFixture, TheSettingsWindowOpensWithTheWelcomeUntilAnswered) {
  dir.write("Tickwell/settings.json", R"({"volume": 40})");
  start();
  fake.shell->start();
  fake.shell->drain();
  EXPECT_TRUE(fake.shell->fakeWindow("bar")->visible());
  EXPECT_TRUE(fake.shell->fakeWindow("settings")->visible());
}

TEST_F(StartupFixture, AnAnsweredWelcomeLeavesTheSettingsWindowClosed) {
  dir.write("Tickwell/settings.json", R"({"reportsAsked": true})");
  start();
  fake.shell->start();
  fake.shell->drain();
  EXPECT_TRUE(fake.shell->fakeWindow("bar")->visible());
  EXPECT_FALSE(fake.shell->fakeWindow("settings")->visible());
}

TEST_F(StartupFixture, WakeReplacesTheBarsThreeTimes) {
  start();
  fake.shell->suspend();
  fake.shell->resume();
  EXPECT_TRUE(loggedLine(" sleep\n"));
  EXPECT_TRUE(loggedLine(" wake\n"));
  for (int gap : {2000, 4000, 9000}) {
    ASSERT_TRUE(fake.clock->waitForSleep(Millis{gap})) << gap << " sleepers " << fake.clock->sleepers();
    fake.clock->advance(Millis{gap});
  }
  EXPECT_TRUE(settingsEventsReach(3));
}

TEST_F(StartupFixture, TrayMenuFollowsTheSettings) {
  start();
  auto tray = fake.shell->tray();
  std::vector<std::string> labels;
  for (auto& item : tray) labels.push_back(item.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Tickwell", "", "Show the line", "Mouse over the line", "Settings…",
                                               "Studio…", "", "Quit Tickwell"}));
  EXPECT_EQ(tray[0].kind, TrayItem::Kind::Disabled);
  ASSERT_EQ(tray[3].children.size(), 2u);
  EXPECT_EQ(tray[3].children[0].label, "Pass through — clicks reach the window underneath");
  EXPECT_EQ(tray[3].children[1].label, "Take — stop, scroll and open a symbol card");
  EXPECT_TRUE(tray[2].checked);
  EXPECT_TRUE(tray[3].children[0].checked);

  ASSERT_TRUE(fake.shell->clickTray("Take — stop, scroll and open a symbol card"));
  fake.shell->drain();
  tray = fake.shell->tray();
  EXPECT_EQ(program->svc->settingsStore->get().Mouse, "take");
  EXPECT_FALSE(tray[3].children[0].checked);
  EXPECT_TRUE(tray[3].children[1].checked);

  ASSERT_TRUE(fake.shell->pressShortcut("Ctrl+Alt+T"));  // the mouse shortcut switches back
  ASSERT_TRUE(fake.shell->pressShortcut("Ctrl+Alt+B"));  // and the hide shortcut hides
  fake.shell->drain();
  tray = fake.shell->tray();
  EXPECT_EQ(program->svc->settingsStore->get().Mouse, "pass");
  EXPECT_TRUE(tray[3].children[0].checked);
  EXPECT_FALSE(tray[2].checked);
  ASSERT_TRUE(fake.shell->pressShortcut("Ctrl+Alt+B"));
  fake.shell->drain();
  EXPECT_TRUE(fake.shell->tray()[2].checked);
}

TEST_F(StartupFixture, ShortcutFallbacks) {
  start(true);
  Registry& r = program->registry;
  EXPECT_EQ(*r.call("Shortcut", Json::array()), "Ctrl+Alt+Shift+T");
  EXPECT_EQ(*r.call("HideKey", Json::array()), "");  // both taken
  EXPECT_EQ(fake.shell->shortcuts(), std::vector<std::string>{"Ctrl+Alt+Shift+T"});
  EXPECT_EQ(*r.call("IsStore", Json::array()), false);
  EXPECT_EQ(*r.call("StoreStartup", Json::array()), "");
}

TEST_F(StartupFixture, PanicInQueuedWorkIsLoggedAndTheThreadCarriesOn) {
  start();
  fake.shell->queue([] { throw std::runtime_error("boom"); });
  bool ran = false;
  fake.shell->queue([&] { ran = true; });
  fake.shell->drain();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(loggedLine("panic: boom\n"));
}

TEST_F(StartupFixture, PanicInATaskIsLoggedWithTheStacksAndTheProgramCarriesOn) {
  start();
  fake.shell->start();
  program->svc->tasks.spawn([](std::stop_token) { throw std::runtime_error("task boom"); });
  bool panicked = false;
  for (int i = 0; i < 5000 && !panicked; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    panicked = loggedLine("panic: task boom\n");
  }
  ASSERT_TRUE(panicked);
  {
    // The threads' state follows, as for a panic in queued UI work.
    std::lock_guard lock(m);
    bool withStacks = false;
    for (auto& l : logged)
      withStacks |= l.find("panic: task boom\n") != std::string::npos && l.find("\nthread ") != std::string::npos;
    EXPECT_TRUE(withStacks);
  }
  // The UI thread and the other tasks still answer.
  program->svc->Set(0, "volume", "55");
  fake.shell->drain();
  EXPECT_EQ(program->svc->settingsStore->get().Volume, 55);
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// The previous run's crash waits until the user has seen the choice of
// reports (here at the welcome, keeping the defaults), then goes out once.
TEST_F(StartupFixture, ThePreviousRunsCrashIsReportedOnceTheUserHasAgreed) {
  test::ExchangeServer service;
  service.on("/api/usage", "", 200);
  dir.write("Tickwell/log-prev.txt", "2026/12/13 09:00:00 started\n2026/12/13 09:10:00 panic: boom\n");
  start(false, [&](Platform& p) {
    p.net.http = systemHttpClient();
    p.endpoints.api = service.base();
  });
  fake.shell->start();
  fake.shell->drain();
  program->svc->sendError("hang: main thread");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(service.posted().empty()) << "nothing is sent before the user has answered";
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/Tickwell/install.id"));
  program->svc->Set(0, "reportsAsked", "on");
  for (int i = 0; i < 500 && service.posted().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(service.posted().size(), 1u);
  Json record = Json::parse(service.posted()[0]);
  EXPECT_EQ(record["msg"], "crash: panic: boom · ");
  EXPECT_EQ(record["id"], dir.read("Tickwell/install.id"));
  // Switching error reports on again reports nothing new.
  program->svc->Set(0, "errors", "off");
  program->svc->Set(0, "errors", "on");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(service.posted().size(), 1u);
  EXPECT_EQ(program->registry.call("AppVersion", Json::array()).value().get<std::string>().rfind("0.1.1 · ", 0), 0u);
}

}  // namespace
}  // namespace tw
