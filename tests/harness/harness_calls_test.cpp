#include "tools/harness/harness_calls.h"

#include <gtest/gtest.h>

#include "market/feed.h"
#include "platform/fake/manual_clock.h"
#include "tools/harness/harness_clock.h"

namespace tw::harness {
namespace {

class HarnessCalls : public ::testing::Test {
 protected:
  HarnessCalls() { bindHarnessCalls(registry, shell, desktop); }
  Result<Json> call(const std::string& name, Json args = Json::array()) { return registry.call(name, args); }

  fake::FakeShell shell;
  fake::FakeDesktop desktop;
  Registry registry;
};

TEST_F(HarnessCalls, ScriptTheCursorButtonAndForeground) {
  ASSERT_TRUE(call("harness.cursor", {640, -5}));
  EXPECT_EQ(desktop.cursor(), (Point{640, -5}));
  ASSERT_TRUE(call("harness.button", {true}));
  EXPECT_TRUE(desktop.leftButtonDown());

  ASSERT_TRUE(call("harness.foreground", {4242, "Chrome_WidgetWin_1", {0, 0, 1920, 1080}}));
  auto fg = desktop.foreground();
  ASSERT_TRUE(fg);
  EXPECT_EQ(fg->pid, 4242);
  EXPECT_EQ(fg->className, "Chrome_WidgetWin_1");
  EXPECT_EQ(fg->rect, (Rect{0, 0, 1920, 1080}));
  EXPECT_NE(fg->handle, 0u);

  // No arguments, or null, clears it.
  ASSERT_TRUE(call("harness.foreground"));
  EXPECT_FALSE(desktop.foreground());
}

TEST_F(HarnessCalls, RefuseMalformedArguments) {
  struct Case {
    const char* name;
    Json args;
  } cases[] = {
      {"harness.cursor", {1}},
      {"harness.cursor", {"1", 2}},
      {"harness.button", {1}},
      {"harness.foreground", {42, "X"}},
      {"harness.foreground", {42, "X", {0, 0, 1}}},
      {"harness.foreground", {"pid", "X", {0, 0, 1, 1}}},
      {"harness.monitors", {"wide"}},
      {"harness.monitors", {""}},
      {"harness.emit", Json::array()},
      {"harness.emit", {"card", "BTC", 3}},
      {"harness.openDialog", Json::array()},
      {"harness.openDialog", {42}},
      {"harness.saveDialog", Json::array()},
      {"harness.saveDialog", {7}},
      {"harness.saveDialogFails", {7}},
      {"harness.topWindows", {Json::object()}},
      {"harness.topWindows", {Json::array({Json::object()})}},
      {"harness.topWindows", {Json::array({{{"handle", -1}}})}},
      {"harness.topWindows", {Json::array({{{"handle", 7}, {"pid", "x"}}})}},
      {"harness.topWindows", {Json::array({{{"handle", 7}, {"title", 3}}})}},
      {"harness.topWindows", {Json::array({{{"handle", 7}, {"visible", 1}}})}},
      {"harness.processImage", {"pid", "/x"}},
  };
  for (auto& c : cases) EXPECT_FALSE(call(c.name, c.args)) << c.name << " " << c.args.dump();
  EXPECT_EQ(call("harness.monitors", {"wide"}).error(), "harness.monitors: bad monitor: wide");
}

TEST_F(HarnessCalls, SetTheMonitorsAsTheCommandLineDoes) {
  ASSERT_TRUE(call("harness.monitors", {"2560x1440@1.5,1920x1080+2560+0"}));
  auto monitors = desktop.monitors();
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_EQ(monitors[0].dpi, 144u);
  EXPECT_EQ(monitors[1].monitor, (Rect{2560, 0, 4480, 1080}));
  auto rec = call("harness.recorded");
  ASSERT_TRUE(rec);
  EXPECT_EQ((*rec)["monitors"][1]["monitor"], Json::parse("[2560,0,4480,1080]"));
  EXPECT_EQ((*rec)["monitors"][0]["dpi"], 144);
}

TEST_F(HarnessCalls, RecordWhatTheProgramDidToTheMachine) {
  WindowOptions bar;
  bar.name = "bar";
  bar.title = "Tickwell";
  bar.page = "/index.html";
  shell.createWindow(bar);
  WindowOptions settings = bar;
  settings.name = "settings";
  settings.page = "/settings.html";
  shell.createWindow(settings)->show();
  shell.window("bar")->setBounds(Rect{0, 0, 1920, 30});
  desktop.placeTopmost(shell.window("bar")->handle(), Rect{0, 1050, 1920, 1080}, false);
  ASSERT_TRUE(shell.notify("a1", "BTC", "above 100000"));
  shell.setClipboard("TKW1:abc");
  ASSERT_TRUE(shell.openURL("https://example.com/chart"));
  ASSERT_TRUE(desktop.startProgram("/opt/hts/hts", {"BTC"}));
  ASSERT_TRUE(shell.openFolder("/home/u/.config/Tickwell"));

  auto r = call("harness.recorded");
  ASSERT_TRUE(r) << r.error();
  const Json& rec = *r;
  ASSERT_EQ(rec["windows"].size(), 2u);
  EXPECT_EQ(rec["windows"][0]["name"], "bar");
  EXPECT_EQ(rec["windows"][0]["visible"], false);
  EXPECT_EQ(rec["windows"][0]["bounds"], Json::parse("[0,0,1920,30]"));
  EXPECT_EQ(rec["windows"][0]["placed"], Json::parse("[0,1050,1920,1080]"));
  EXPECT_EQ(rec["windows"][1]["name"], "settings");
  EXPECT_EQ(rec["windows"][1]["visible"], true);
  EXPECT_EQ(rec["windows"][1]["placed"], nullptr);
  EXPECT_EQ(rec["notifications"], Json::parse(R"([{"id":"a1","title":"BTC","body":"above 100000"}])"));
  EXPECT_EQ(rec["clipboard"], "TKW1:abc");
  EXPECT_EQ(rec["opened"], Json::parse(R"(["https://example.com/chart"])"));
  EXPECT_EQ(rec["started"], Json::parse(R"([{"path":"/opt/hts/hts","args":["BTC"]}])"));
  EXPECT_EQ(rec["folders"], Json::parse(R"(["/home/u/.config/Tickwell"])"));
}

TEST_F(HarnessCalls, MoveTheWallClockAheadAndSetACoinsPrice) {
  auto manual = std::make_shared<fake::ManualClock>();
  SkippingClock clock(manual);
  auto feed = newFeed({}, manual, {});
  feed->watch({"BTC"});
  Feed* current = nullptr;
  bindHarnessMarket(registry, clock, [&current] { return current; });

  const WallTime before = clock.now();
  const MonoTime mono = clock.mono();
  ASSERT_TRUE(call("harness.skipTime", {91000}));
  EXPECT_EQ(clock.now() - before, Millis{91000});
  EXPECT_EQ(clock.mono() - mono, Millis{91000}) << "the start hold of alerts counts on the monotonic clock";
  EXPECT_FALSE(call("harness.skipTime", {-1}));

  EXPECT_EQ(call("harness.price", {"BTC", 101}).error(), "harness.price: there is no quote store yet");
  current = feed.get();
  ASSERT_TRUE(call("harness.price", {"BTC", 101, 100}));
  Quote q = feed->quote("c:BTC");
  EXPECT_EQ(q.Price, 101);
  EXPECT_EQ(q.Open, 100);
  EXPECT_EQ(q.Ccy, "USD");
  EXPECT_NEAR(q.Chg, 1, 1e-9);
  for (Json bad : {Json::array({"BTC"}), Json::array({1, 2}), Json::array({"BTC", "1"}), Json::array({"BTC", 1, "x"})})
    EXPECT_FALSE(call("harness.price", bad)) << bad.dump();
}

TEST_F(HarnessCalls, ScriptTheTradingProgramAndRecordTheHandOff) {
  ASSERT_TRUE(call("harness.openDialog", {"/opt/hero/hero4"}));
  FileFilter programs{"Programs", {}, true};
  EXPECT_EQ(shell.openFileDialog("Choose", {programs}), "/opt/hero/hero4");
  ASSERT_TRUE(call("harness.openDialog", {nullptr}));
  EXPECT_EQ(shell.openFileDialog("Choose again", {}), std::nullopt);

  // Json::array: braces around one JSON value copy it on some compilers
  // instead of making a list of one.
  ASSERT_TRUE(call("harness.topWindows",
                   Json::array({Json::parse(R"([{"handle": 77, "pid": 4242, "title": "Hero 4"},
                                    {"handle": 78, "pid": 4242, "title": "Order", "owner": 77, "visible": false}])")})));
  ASSERT_TRUE(call("harness.processImage", {4242, "/opt/hero/hero4"}));
  auto windows = desktop.topWindows();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].handle, 77u);
  EXPECT_EQ(windows[0].pid, 4242);
  EXPECT_EQ(windows[0].title, "Hero 4");
  EXPECT_TRUE(windows[0].visible) << "shown unless told otherwise";
  EXPECT_EQ(windows[1].owner, 77u);
  EXPECT_FALSE(windows[1].visible);
  EXPECT_EQ(desktop.processImagePath(4242), "/opt/hero/hero4");

  desktop.activateWindow(77);
  auto rec = call("harness.recorded");
  ASSERT_TRUE(rec) << rec.error();
  EXPECT_EQ((*rec)["activated"], Json::parse("[77]"));
  EXPECT_EQ((*rec)["openDialogs"], Json::parse(R"([
    {"title": "Choose", "filters": [{"name": "Programs", "patterns": [], "programs": true}]},
    {"title": "Choose again", "filters": []}])"));
}

TEST_F(HarnessCalls, ScriptTheSaveDialog) {
  FileFilter decks{"Tickwell deck", {"*.deck"}, false};
  ASSERT_TRUE(call("harness.saveDialog", {"/home/u/a.deck"}));
  auto chosen = shell.saveFileDialog("a.deck", decks);
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, std::optional<std::string>("/home/u/a.deck"));
  ASSERT_TRUE(call("harness.saveDialog", {nullptr}));
  auto cancelled = shell.saveFileDialog("a.deck", decks);
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(*cancelled, std::nullopt);
  ASSERT_TRUE(call("harness.saveDialogFails", {"no dialog today"}));
  auto failed = shell.saveFileDialog("a.deck", decks);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no dialog today");
}

TEST_F(HarnessCalls, EmitAnEventAsTheBackEndWould) {
  std::vector<fake::EmittedEvent> seen;
  shell.onEmit([&](const fake::EmittedEvent& e) { seen.push_back(e); });
  ASSERT_TRUE(call("harness.emit", {"card", "BTC", "card"}));
  ASSERT_TRUE(call("harness.emit", {"cardclosed"}));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "card");
  EXPECT_EQ(seen[0].data, "BTC");
  EXPECT_EQ(seen[0].window, "card");
  EXPECT_EQ(seen[1].data, nullptr);
  EXPECT_EQ(seen[1].window, "");
}

TEST_F(HarnessCalls, ClickTheTrayAndPressShortcuts) {
  int clicks = 0, presses = 0;
  TrayItem item;
  item.id = "settings";
  item.label = "Settings…";
  item.action = [&] { ++clicks; };
  shell.setTray({item}, "", "Tickwell");
  ASSERT_TRUE(shell.registerShortcut("Ctrl+Alt+T", [&] { ++presses; }));
  EXPECT_EQ(*call("harness.tray", {"Settings…"}), true);
  EXPECT_EQ(*call("harness.tray", {"nothing"}), false);
  EXPECT_EQ(*call("harness.shortcut", {"Ctrl+Alt+T"}), true);
  EXPECT_EQ(*call("harness.shortcut", {"Ctrl+Alt+B"}), false);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(presses, 1);
}

TEST(FakeShellEvents, KeepsNoHistoryWhenAskedNotTo) {
  fake::FakeShell shell;
  int heard = 0;
  shell.onEmit([&](const fake::EmittedEvent&) { ++heard; });
  shell.emit("quotes", Json::array(), "");
  shell.recordEvents(false);
  shell.emit("quotes", Json::array(), "");
  EXPECT_TRUE(shell.events().empty());
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace tw::harness
