// The watchers on the fake platform and the manual clock: full-screen
// programs, auto-hide with its 700 ms leave delay, the tool zone of a
// pass-through bar, and dragging the bar with docking on release.
#include "desktop/desktop_fixture.h"
#include "desktop/card.h"
#include "desktop/visibility.h"

namespace tw {
namespace {

using test::monitorAt;

struct Visibility : test::DesktopFixture {
  VisibilityPoll poll;
  void round() {
    visibilityRound(svc->bars, poll);
    fake.shell->drain();
  }
  void cursor(int x, int y) { fake.os->setCursor({x, y}); }
  void fullScreen(bool on) {
    if (on)
      fake.os->setForeground(ForegroundWindow{0x9000, 777, "mpv", {0, 0, 1920, 1080}});
    else
      fake.os->setForeground(ForegroundWindow{0x9001, 777, "editor", {0, 0, 1920, 1000}});
  }
};

TEST_F(Visibility, FullScreenProgramStepsTheBarsAside) {
  setLines({{1, 0}, {2, 3}});
  applyNow();
  fullScreen(true);
  round();
  EXPECT_TRUE(svc->bars.fsHidden);
  EXPECT_FALSE(visible("bar"));
  EXPECT_FALSE(visible("bar2"));
  EXPECT_TRUE(reserves("bar")) << "stepping aside keeps the reservation";

  fullScreen(false);
  size_t placements = fake.os->placements().size();
  round();
  EXPECT_FALSE(svc->bars.fsHidden);
  EXPECT_TRUE(visible("bar"));
  EXPECT_TRUE(visible("bar2"));
  EXPECT_GT(fake.os->placements().size(), placements) << "placed again on coming back";

  set("fullHide", "off");
  fullScreen(true);
  round();
  EXPECT_FALSE(svc->bars.fsHidden);
  EXPECT_TRUE(visible("bar"));
}

TEST_F(Visibility, NothingIsWatchedWhileTheUserHidTheBar) {
  applyNow();
  fullScreen(true);
  round();
  ASSERT_TRUE(svc->bars.fsHidden);
  toggleHidden(*svc);
  fake.shell->drain();
  fullScreen(false);
  round();
  EXPECT_TRUE(svc->bars.fsHidden) << "keeps its last value";
  EXPECT_FALSE(visible("bar"));
}

TEST_F(Visibility, AutoHideRevealAndLeaveDelay) {
  set("autoHide", "on");
  ASSERT_FALSE(visible("bar"));
  ASSERT_FALSE(reserves("bar"));

  cursor(500, 600);
  round();
  EXPECT_FALSE(visible("bar"));
  cursor(500, 1);  // the top rows of the bar's monitor
  round();
  EXPECT_TRUE(svc->bars.revealed);
  EXPECT_TRUE(visible("bar"));

  // Off the bar (7 px below it): the leave timer starts at this round.
  cursor(500, 37);
  round();
  fake.clock->advance(Millis{700});
  round();
  EXPECT_TRUE(visible("bar")) << "700 ms is not more than 700 ms";
  fake.clock->advance(Millis{1});
  round();
  EXPECT_FALSE(visible("bar"));
  EXPECT_FALSE(svc->bars.revealed);

  // Coming back over the bar before the delay keeps it.
  cursor(500, 0);
  round();
  cursor(500, 37);
  round();
  fake.clock->advance(Millis{600});
  cursor(500, 20);
  round();
  cursor(500, 37);
  fake.clock->advance(Millis{600});
  round();
  EXPECT_TRUE(visible("bar")) << "the timer began again";
  fake.clock->advance(Millis{701});
  round();
  EXPECT_FALSE(visible("bar"));
}

TEST_F(Visibility, AutoHideWithTwoBars) {
  setLines({{1, 0}, {2, 3}});
  set("autoHide", "on");
  applyNow();
  ASSERT_TRUE(svc->bars.shown2);
  cursor(800, 1079);  // the second bar's edge
  round();
  EXPECT_TRUE(visible("bar"));
  EXPECT_TRUE(visible("bar2"));
  cursor(800, 1060);  // over the second bar
  round();
  fake.clock->advance(Millis{2000});
  round();
  EXPECT_TRUE(visible("bar")) << "the cursor over the second bar keeps both";
  cursor(800, 500);
  round();
  fake.clock->advance(Millis{701});
  round();
  EXPECT_FALSE(visible("bar"));
  EXPECT_FALSE(visible("bar2"));
}

TEST_F(Visibility, AutoHideWithAFreeBarNeverRevealsButACardOrDragShowsIt) {
  set("mouse", "take");
  set("position", "free");
  set("autoHide", "on");
  cursor(500, 0);
  round();
  EXPECT_FALSE(svc->bars.revealed);
  EXPECT_FALSE(visible("bar"));
  openCard(svc->bars, "bar", "BTC", 100);
  round();
  EXPECT_TRUE(visible("bar")) << "an open card keeps the bar in sight";
  closeCard(svc->bars);
  round();
  EXPECT_FALSE(visible("bar"));
  svc->bars.dragging = true;
  round();
  EXPECT_TRUE(visible("bar"));
  svc->bars.dragging = false;
}

TEST_F(Visibility, TurningAutoHideOffUnhides) {
  set("autoHide", "on");
  cursor(500, 0);
  round();
  ASSERT_TRUE(svc->bars.revealed);
  set("autoHide", "off");
  cursor(500, 600);
  round();
  EXPECT_FALSE(svc->bars.revealed);
  EXPECT_TRUE(visible("bar"));
  EXPECT_TRUE(reserves("bar"));
}

// The task itself on the manual clock: hidden on the first 120 ms poll more
// than 700 ms after the poll that first saw the cursor off the bar.
TEST_F(Visibility, LeaveDelayOnTheVisibilityPollSchedule) {
  set("autoHide", "on");
  cursor(500, 0);
  svc->tasks.spawn([this](std::stop_token stop) { watchVisibility(svc->bars, stop); });
  auto poll = [&] {
    ASSERT_TRUE(fake.clock->waitForSleep(visibilityEvery));
    fake.clock->advance(visibilityEvery);
    ASSERT_TRUE(fake.clock->waitForSleep(visibilityEvery));
    fake.shell->drain();
  };
  ASSERT_TRUE(fake.clock->waitForSleep(visibilityEvery));
  fake.shell->drain();
  ASSERT_TRUE(visible("bar"));
  cursor(500, 600);
  poll();  // the leave timer starts
  for (int i = 0; i < 5; ++i) {
    poll();
    EXPECT_TRUE(visible("bar")) << "after " << (i + 1) * 120 << " ms";
  }
  poll();  // 720 ms
  EXPECT_FALSE(visible("bar"));
}

struct Tools : test::DesktopFixture {
  ToolPoll poll;
  void round() {
    toolRound(svc->bars, poll);
    fake.shell->drain();
  }
};

TEST_F(Tools, PassThroughExceptInTheToolZone) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true, 144)});
  applyNow();  // 45 px tall; tool zone 72 × 1.5 = 108 px at the right end
  struct {
    const char* handle;
    const char* mouse;
    Point at;
    bool ignore;
  } cases[] = {
      {"right", "pass", {1900, 10}, false}, {"right", "pass", {1812, 10}, false}, {"right", "pass", {1811, 10}, true},
      {"right", "pass", {10, 10}, true},    {"right", "pass", {1900, 45}, true},  {"left", "pass", {10, 10}, false},
      {"left", "pass", {107, 10}, false},   {"left", "pass", {108, 10}, true},    {"right", "take", {900, 10}, false},
      {"right", "take", {900, 500}, false},
  };
  for (auto& c : cases) {
    svc->settingsStore->update([&](Settings& s) {
      s.Handle = c.handle;
      s.Mouse = c.mouse;
    });
    fake.os->setCursor(c.at);
    round();
    EXPECT_EQ(svc->bars.ignoring, c.ignore) << c.handle << " " << c.mouse << " " << c.at.X << "," << c.at.Y;
    EXPECT_EQ(win("bar")->ignoresMouse(), c.ignore) << c.at.X;
  }
}

struct Drag : Tools {
  // Presses in the handle zone of the bar and waits for the drag's first step.
  void press(Point at) {
    fake.os->setCursor(at);
    fake.os->setButton(true);
    round();
    ASSERT_TRUE(svc->bars.dragging);
    ASSERT_TRUE(fake.clock->waitForSleep(dragStep));
  }
  void moveTo(int y) {
    fake.os->setCursor({1910, y});
    fake.clock->advance(dragStep);
    ASSERT_TRUE(fake.clock->waitForSleep(dragStep));
  }
  void releaseButton() {
    fake.os->setButton(false);
    fake.clock->advance(dragStep);
    ASSERT_TRUE(eventually([&] { return !svc->bars.dragging; }));
    fake.shell->drain();
    round();  // the tool poll sees the button up
  }
};

TEST_F(Drag, PressOnTheHandleStartsADragThatReleasesTheStrip) {
  applyNow();
  ASSERT_TRUE(reserves("bar"));
  set("mouse", "take");
  openCard(svc->bars, "bar", "BTC", 100);
  fake.os->setCursor({1000, 10});
  fake.os->setButton(true);
  round();
  EXPECT_FALSE(svc->bars.dragging) << "outside the handle zone";
  fake.os->setButton(false);
  round();
  press({1910, 10});
  EXPECT_FALSE(reserves("bar"));
  EXPECT_TRUE(svc->bars.cardSym.get().empty()) << "the card closes";
  round();  // still down: not a new press
  startDrag(svc->bars);  // a second start is refused while one runs
  releaseButton();
  EXPECT_EQ(svc->settingsStore->get().Position, "top") << "released where it was: the nearer edge";
  EXPECT_TRUE(reserves("bar"));
}

TEST_F(Drag, ReleaseSnapsWithin28Pixels) {
  struct {
    const char* what;
    std::vector<fake::FakeMonitor> monitors;
    int dropTop;  // where the bar's top ends up
    const char* want;
    double wantFreeY;
  } cases[] = {
      {"20 below the top docks at the top", {monitorAt({0, 0, 1920, 1080}, true)}, 20, "top", 0},
      {"27 below the top", {monitorAt({0, 0, 1920, 1080}, true)}, 27, "top", 0},
      {"28 below the top stays free", {monitorAt({0, 0, 1920, 1080}, true)}, 28, "free", 28.0 / 1080},
      {"40 stays free", {monitorAt({0, 0, 1920, 1080}, true)}, 40, "free", 40.0 / 1080},
      {"near the bottom", {monitorAt({0, 0, 1920, 1080}, true)}, 1080 - 30 - 27, "bottom", 0},
      {"28 above the bottom", {monitorAt({0, 0, 1920, 1080}, true)}, 1080 - 30 - 28, "free", 1022.0 / 1080},
      {"against a top taskbar's work area", {monitorAt({0, 0, 1920, 1080}, true, 96, 40)}, 60, "top", 0},
      {"over the top taskbar", {monitorAt({0, 0, 1920, 1080}, true, 96, 40)}, 0, "top", 0},
      {"150 %: snap is 42", {monitorAt({0, 0, 1920, 1080}, true, 144)}, 41, "top", 0},
      {"150 %: 42 stays free", {monitorAt({0, 0, 1920, 1080}, true, 144)}, 42, "free", 42.0 / 1080},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    svc->settingsStore->update([](Settings& s) { s = builtInSettings(); });
    fake.os->setMonitors(c.monitors);
    applyNow();
    Rect start = placed("bar");
    int grabY = start.T + 5;
    press({1910, grabY});
    moveTo(c.dropTop + 5);
    EXPECT_EQ(svc->bars.edge.last().T, c.dropTop);
    releaseButton();
    Settings s = svc->settingsStore->get();
    EXPECT_EQ(s.Position, c.want);
    if (std::string(c.want) == "free") {
      EXPECT_DOUBLE_EQ(s.FreeY, c.wantFreeY);
    }
    svc->releaseAll();
  }
}

TEST_F(Drag, FollowsTheMouseOverTheWholeMonitor) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true, 96, 0, 48)});
  applyNow();
  press({1910, 5});
  moveTo(2000);
  EXPECT_EQ(svc->bars.edge.last(), (Rect{0, 1050, 1920, 1080})) << "over the taskbar, not past the monitor";
  moveTo(-300);
  EXPECT_EQ(svc->bars.edge.last().T, 0);
  moveTo(505);
  EXPECT_EQ(svc->bars.edge.last().T, 500);
  auto all = fake.os->placements();
  EXPECT_TRUE(all.back().keepSize);
  // An applyNow during the drag leaves the first bar to the drag.
  applyNow();
  EXPECT_EQ(placed("bar").T, 500);
  releaseButton();
  EXPECT_EQ(svc->settingsStore->get().Position, "free");
  EXPECT_EQ(placed("bar").T, 500);
}

TEST_F(Drag, AutoHiddenFreeBarShowsForTheDragAndDocks) {
  svc->settingsStore->update([](Settings& s) {
    s.Position = "free";
    s.FreeY = 0.5;
    s.AutoHide = "on";
  });
  applyNow();
  ASSERT_FALSE(visible("bar"));
  VisibilityPoll vis;
  press({1910, 545});
  visibilityRound(svc->bars, vis);
  fake.shell->drain();
  EXPECT_TRUE(visible("bar")) << "shown for the drag";
  moveTo(10);
  releaseButton();
  EXPECT_EQ(svc->settingsStore->get().Position, "top");
  visibilityRound(svc->bars, vis);
  fake.shell->drain();
  EXPECT_FALSE(visible("bar"));
  fake.os->setCursor({500, 0});
  visibilityRound(svc->bars, vis);
  fake.shell->drain();
  EXPECT_TRUE(visible("bar")) << "the reveal works again";
}

}  // namespace
}  // namespace tw
