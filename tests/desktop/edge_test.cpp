// The docking primitives of one bar window on the fake desktop: monitors and
// scales, placement at either edge or free, reservations, cursor tests,
// full-screen detection and where the card goes.
#include <gtest/gtest.h>

#include "desktop/edge.h"
#include "desktop/visibility.h"
#include "platform/fake/fake_desktop.h"

namespace tw {
namespace {

using fake::FakeDesktop;
using fake::FakeMonitor;

constexpr NativeHandle kBar = 0x77;

FakeMonitor mon(Rect r, bool primary, unsigned dpi = 96, int taskTop = 0, int taskBottom = 0) {
  FakeMonitor m;
  m.monitor = r;
  m.primary = primary;
  m.dpi = dpi;
  m.taskbarTop = taskTop;
  m.taskbarBottom = taskBottom;
  return m;
}

struct EdgeFixture : ::testing::Test {
  FakeDesktop os;
  Edge edge{&os};
  void SetUp() override { edge.hwnd = kBar; }
};

TEST_F(EdgeFixture, ScreenPicksTargetElsePrimaryElseFirst) {
  os.setMonitors({mon({0, 0, 1920, 1080}, false), mon({1920, 0, 3200, 1024}, true), mon({-1280, 0, 0, 1024}, false)});
  struct {
    int64_t target;
    int32_t wantLeft;
  } cases[] = {{1, 0}, {2, 1920}, {3, -1280}, {0, 1920}, {4, 1920}, {-1, 1920}};
  for (auto& c : cases) {
    edge.target = c.target;
    EXPECT_EQ(edge.screen().monitor.L, c.wantLeft) << "target " << c.target;
  }
  os.setMonitors({mon({0, 0, 800, 600}, false), mon({800, 0, 1600, 600}, false)});
  edge.target = 0;
  EXPECT_EQ(edge.screen().monitor.L, 0) << "no primary flag: the first";
  os.setMonitors({});
  EXPECT_EQ(edge.screen().monitor, Rect{});
  EXPECT_EQ(edge.screens().size(), 0u);
}

TEST_F(EdgeFixture, ScaleFallsBackToTheWindowThenOne) {
  struct {
    unsigned monitorDpi, windowDpi;
    double want;
  } cases[] = {{144, 96, 1.5}, {120, 144, 1.25}, {0, 144, 1.5}, {0, 0, 1.0}, {96, 0, 1.0}};
  for (auto& c : cases) {
    os.setMonitors({mon({0, 0, 1920, 1080}, true, c.monitorDpi)});
    os.setWindowDpi(c.windowDpi);
    EXPECT_DOUBLE_EQ(edge.scale(), c.want) << c.monitorDpi << "/" << c.windowDpi;
  }
}

struct PlaceCase {
  const char* what;
  std::vector<FakeMonitor> monitors;
  int64_t target;
  const char* position;
  bool reserve;
  int height;
  double freeY;
  Rect want;
  bool wantReserved;
  Rect wantWork;  // the work area of the bar's monitor afterwards
};

TEST_F(EdgeFixture, PlaceTable) {
  const Rect full{0, 0, 1920, 1080};
  PlaceCase cases[] = {
      {"top reserving", {mon(full, true)}, 0, "top", true, 30, 0, {0, 0, 1920, 30}, true, {0, 30, 1920, 1080}},
      {"bottom at 150 %", {mon(full, true, 144)}, 0, "bottom", true, 30, 0, {0, 1035, 1920, 1080}, true,
       {0, 0, 1920, 1035}},
      {"top below a top taskbar keeps 45 px", {mon(full, true, 144, 40)}, 0, "top", true, 30, 0,
       {0, 40, 1920, 85}, true, {0, 85, 1920, 1080}},
      {"bottom above a bottom taskbar", {mon(full, true, 96, 0, 48)}, 0, "bottom", true, 30, 0,
       {0, 1002, 1920, 1032}, true, {0, 0, 1920, 1002}},
      {"top floating over a top panel", {mon(full, true, 96, 40)}, 0, "top", false, 30, 0, {0, 40, 1920, 70},
       false, {0, 40, 1920, 1080}},
      {"bottom floating", {mon(full, true, 96, 0, 48)}, 0, "bottom", false, 30, 0, {0, 1002, 1920, 1032}, false,
       {0, 0, 1920, 1032}},
      {"free in the middle", {mon(full, true)}, 0, "free", true, 30, 0.5, {0, 540, 1920, 570}, false, full},
      {"free 0.98 stops above the taskbar", {mon(full, true, 96, 0, 48)}, 0, "free", false, 30, 0.98,
       {0, 1002, 1920, 1032}, false, {0, 0, 1920, 1032}},
      {"free 0 starts below a top taskbar", {mon(full, true, 96, 40)}, 0, "free", false, 30, 0, {0, 40, 1920, 70},
       false, {0, 40, 1920, 1080}},
      {"second monitor by target", {mon(full, true), mon({1920, 0, 3200, 1024}, false)}, 2, "top", true, 30, 0,
       {1920, 0, 3200, 30}, true, {1920, 30, 3200, 1024}},
      {"target 3 of two: the primary", {mon(full, false), mon({1920, 0, 3200, 1024}, true)}, 3, "bottom", true, 30,
       0, {1920, 994, 3200, 1024}, true, {1920, 0, 3200, 994}},
      {"free on a monitor left of the primary", {mon(full, true), mon({-1280, -200, 0, 824}, false, 120)}, 2,
       "free", false, 20, 0.25, {-1280, 56, 0, 81}, false, {-1280, -200, 0, 824}},
  };
  for (auto& c : cases) {
    FakeDesktop os2;
    os2.setMonitors(c.monitors);
    Edge e{&os2};
    e.hwnd = kBar;
    e.target = c.target;
    e.place(c.position, c.reserve, c.height, c.freeY);
    EXPECT_EQ(e.last(), c.want) << c.what;
    EXPECT_EQ(os2.lastPlacement(kBar), c.want) << c.what;
    EXPECT_EQ(e.reserved.load(), c.wantReserved) << c.what;
    EXPECT_EQ(os2.reservations().count(kBar) > 0, c.wantReserved) << c.what;
    EXPECT_EQ(e.screen().work, c.wantWork) << c.what;
    EXPECT_TRUE(os2.plain(kBar)) << c.what;
  }
}

TEST_F(EdgeFixture, LeavingReserveGivesTheStripBackAndLandsAtTheEdge) {
  os.setMonitors({mon({0, 0, 1920, 1080}, true)});
  edge.place("top", true, 30, 0);
  ASSERT_EQ(edge.screen().work.T, 30);
  for (const char* next : {"float", "free"}) {
    edge.place("top", true, 30, 0);
    if (std::string(next) == "float")
      edge.place("top", false, 30, 0);
    else
      edge.place("free", true, 30, 0);
    EXPECT_FALSE(edge.reserved) << next;
    EXPECT_EQ(edge.screen().work.T, 0) << next << ": maximised windows grow back";
    EXPECT_EQ(edge.last().T, 0) << next << ": not below its old strip";
  }
}

TEST_F(EdgeFixture, TwoBarsAtOneEdgeStack) {
  os.setMonitors({mon({0, 0, 1920, 1080}, true, 96, 40)});
  Edge other{&os};
  other.hwnd = 0x78;
  other.place("top", true, 30, 0);
  edge.place("top", true, 20, 0);
  EXPECT_EQ(other.last(), (Rect{0, 40, 1920, 70}));
  EXPECT_EQ(edge.last(), (Rect{0, 70, 1920, 90}));
  EXPECT_EQ(edge.screen().work.T, 90);
}

TEST_F(EdgeFixture, NothingHappensWithoutAWindow) {
  edge.hwnd = 0;
  edge.place("top", true, 30, 0);
  edge.plainPopup();
  EXPECT_TRUE(os.placements().empty());
  EXPECT_FALSE(edge.reserved);
  EXPECT_FALSE(edge.plain);
}

TEST_F(EdgeFixture, ReleaseOnlyWhenReserved) {
  edge.release();
  EXPECT_FALSE(os.registered(kBar));
  edge.place("bottom", true, 30, 0);
  EXPECT_TRUE(os.registered(kBar));
  edge.release();
  EXPECT_FALSE(edge.reserved);
  EXPECT_FALSE(os.registered(kBar));
  EXPECT_EQ(edge.screen().work, (Rect{0, 0, 1920, 1080}));
}

TEST_F(EdgeFixture, MoveYKeepsLeftAndSize) {
  edge.place("top", false, 30, 0);
  edge.moveY(500);
  EXPECT_EQ(edge.last(), (Rect{0, 500, 1920, 530}));
  auto all = os.placements();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().rect, (Rect{0, 500, 1920, 530}));
  EXPECT_TRUE(all.back().keepSize);
}

TEST_F(EdgeFixture, CursorZones) {
  // A top bar on the second of two monitors, at 150 %: 45 px tall.
  os.setMonitors({mon({0, 0, 1920, 1080}, true), mon({1920, 0, 3840, 1080}, false, 144)});
  edge.target = 2;
  edge.place("top", true, 30, 0);
  ASSERT_EQ(edge.last(), (Rect{1920, 0, 3840, 45}));
  struct {
    Point at;
    bool top, bottom, over, toolsRight, toolsLeft, handleRight;
  } cases[] = {
      {{2500, 0}, true, false, true, false, false, false},
      {{2500, 1}, true, false, true, false, false, false},
      {{2500, 2}, false, false, true, false, false, false},
      {{1919, 0}, false, false, false, false, false, false},  // the other monitor
      {{2500, 1078}, false, true, false, false, false, false},
      {{2500, 1077}, false, false, false, false, false, false},
      {{2500, 45}, false, false, true, false, false, false},  // 1 px below the bar: slack, not tools
      {{2500, 50}, false, false, true, false, false, false},
      {{2500, 51}, false, false, false, false, false, false},
      {{3839, 10}, false, false, true, true, false, true},
      {{3840 - 108, 10}, false, false, true, true, false, false},  // 72 × 1.5 = 108
      {{3840 - 109, 10}, false, false, true, false, false, false},
      {{3840 - 33, 10}, false, false, true, true, false, true},  // 22 × 1.5 = 33
      {{3840 - 34, 10}, false, false, true, true, false, false},
      {{1920, 10}, false, false, true, false, true, false},
      {{1920 + 107, 10}, false, false, true, false, true, false},
      {{1920 + 108, 10}, false, false, true, false, false, false},
  };
  for (auto& c : cases) {
    os.setCursor(c.at);
    SCOPED_TRACE(testing::Message() << c.at.X << "," << c.at.Y);
    EXPECT_EQ(edge.atEdge(false), c.top);
    EXPECT_EQ(edge.atEdge(true), c.bottom);
    EXPECT_EQ(edge.overBar(), c.over);
    EXPECT_EQ(edge.inTools(toolZone, false), c.toolsRight);
    EXPECT_EQ(edge.inTools(toolZone, true), c.toolsLeft);
    EXPECT_EQ(edge.inTools(22, false), c.handleRight);
  }
}

TEST_F(EdgeFixture, FullScreenApp) {
  os.setMonitors({mon({0, 0, 1920, 1080}, true, 96, 0, 48), mon({1920, 0, 3840, 1080}, false)});
  const int64_t own = 4242;
  struct {
    const char* what;
    std::optional<ForegroundWindow> fg;
    bool want;
  } cases[] = {
      {"no foreground window", std::nullopt, false},
      {"a video covering the monitor", ForegroundWindow{1, 77, "mpv", {0, 0, 1920, 1080}}, true},
      {"larger than the monitor", ForegroundWindow{1, 77, "game", {-8, -8, 1928, 1088}}, true},
      {"a maximised window", ForegroundWindow{1, 77, "editor", {0, 0, 1920, 1032}}, false},
      {"our own window", ForegroundWindow{1, own, "Tickwell", {0, 0, 1920, 1080}}, false},
      {"the desktop", ForegroundWindow{1, 5, "Progman", {0, 0, 1920, 1080}}, false},
      {"the desktop worker", ForegroundWindow{1, 5, "WorkerW", {0, 0, 1920, 1080}}, false},
      {"the taskbar", ForegroundWindow{1, 5, "Shell_TrayWnd", {0, 0, 1920, 1080}}, false},
      {"a second taskbar", ForegroundWindow{1, 5, "Shell_SecondaryTrayWnd", {0, 0, 1920, 1080}}, false},
      {"a class only starting like the desktop's", ForegroundWindow{1, 5, "ProgmanX", {0, 0, 1920, 1080}}, true},
      {"full screen on the other monitor", ForegroundWindow{1, 77, "mpv", {1920, 0, 3840, 1080}}, false},
  };
  for (auto& c : cases) {
    os.setForeground(c.fg);
    EXPECT_EQ(edge.fullScreenApp(own), c.want) << c.what;
  }
}

TEST_F(EdgeFixture, CardSpotAtBothEndsOfTheBar) {
  os.setMonitors({mon({0, 0, 1920, 1080}, true), mon({1920, 0, 3840, 1080}, false, 144)});
  struct {
    const char* what;
    int64_t target;
    const char* position;
    int x;
    bool above;
    CardSpot want;
  } cases[] = {
      {"middle, above a bottom bar", 1, "bottom", 960, true, {810, 1080 - 30 - 304 - 6, 300, 304}},
      {"very left: 8 px inside", 1, "bottom", 0, true, {8, 740, 300, 304}},
      {"very right: 8 px inside", 1, "bottom", 1920, true, {1612, 740, 300, 304}},
      {"below a top bar", 1, "top", 400, false, {250, 36, 300, 304}},
      {"150 %: scaled, left end", 2, "top", 10, false, {1928, 51, 450, 456}},
      {"150 %: click scaled", 2, "top", 800, false, {1920 + 1200 - 225, 51, 450, 456}},
      {"150 %: right end", 2, "top", 1280, false, {3840 - 450 - 8, 51, 450, 456}},
  };
  for (auto& c : cases) {
    edge.target = c.target;
    edge.place(c.position, true, 30, 0);
    EXPECT_EQ(edge.cardSpot(c.x, 300, 304, c.above), c.want) << c.what;
  }
}

TEST_F(EdgeFixture, CardSpotOnABarNarrowerThanTheCardKeepsTheRightMargin) {
  os.setMonitors({mon({0, 0, 200, 600}, true)});
  edge.place("top", false, 30, 0);
  CardSpot c = edge.cardSpot(100, 300, 304, false);
  EXPECT_EQ(c.left, 200 - 300 - 8);
}

}  // namespace
}  // namespace tw
