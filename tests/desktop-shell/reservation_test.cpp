// The screen-edge reservation: a dock window with a strut shrinks the work
// area by its strip, stays clear of other programs' docks, and gives the
// strip back when removed.
#include "shell_fixture.h"
// clang-format off
#include <X11/extensions/XTest.h>
// clang-format on

#include <stop_token>
#include <thread>

namespace tw::test {
namespace {

using ReservationTest = ShellTest;

WindowOptions barOptions() {
  WindowOptions bar;
  bar.name = "bar";
  bar.title = "Tickwell";
  bar.width = 1200;
  bar.height = 30;
  bar.onTop = true;
  bar.frameless = true;
  bar.resizable = false;
  bar.transparent = true;
  bar.inTaskbar = false;
  return bar;
}

TEST_F(ReservationTest, StripShrinksTheWorkAreaAndIsGivenBack) {
  Window* bar = shell->createWindow(barOptions());
  runShell([&] {
    OtherClient x;
    NativeHandle h = bar->handle();
    auto mons = desktop->monitors();
    ASSERT_FALSE(mons.empty());
    MonitorInfo m = mons[0];
    ASSERT_EQ(m.work, m.monitor) << "the display starts with no panel";
    std::vector<long> full = x.workArea();
    ASSERT_EQ(full.size(), 4u);

    desktop->reserveNew(h);
    Rect strip{m.monitor.L, m.monitor.B - 30, m.monitor.R, m.monitor.B};
    Rect q = desktop->reserveQuery(h, ScreenEdge::Bottom, strip);
    EXPECT_EQ(q, strip);
    Rect set = desktop->reserveSet(h, ScreenEdge::Bottom, q);
    EXPECT_EQ(set, strip);

    EXPECT_TRUE(waitFor([&] { auto w = x.workArea(); return w.size() == 4 && w[3] == full[3] - 30; }))
        << "_NET_WORKAREA did not shrink by the strip";
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[0].work.B == m.monitor.B - 30; }));
    EXPECT_TRUE(waitFor([&] { return x.geometry(h) == strip; })) << "the bar is not at its strip";
    EXPECT_EQ(x.windowType(h), "_NET_WM_WINDOW_TYPE_DOCK");

    desktop->reserveRemove(h);
    EXPECT_TRUE(waitFor([&] { return x.workArea() == full; })) << "the strip was not given back";
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[0].work == m.monitor; }));
  });
}

TEST_F(ReservationTest, QueryMovesTheStripClearOfAnotherProgramsDock) {
  Window* bar = shell->createWindow(barOptions());
  runShell([&] {
    OtherClient x;
    MonitorInfo m = desktop->monitors()[0];
    ::Window panel = x.addTopDock(40, m.monitor.width());
    ASSERT_TRUE(waitFor([&] { return x.viewable(panel); }));
    // The other program's panel is not part of the monitor's work area.
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[0].work.T == m.monitor.T + 40; }));

    NativeHandle h = bar->handle();
    desktop->reserveNew(h);
    Rect strip{m.monitor.L, m.monitor.T, m.monitor.R, m.monitor.T + 30};
    Rect q = desktop->reserveQuery(h, ScreenEdge::Top, strip);
    EXPECT_EQ(q, (Rect{m.monitor.L, m.monitor.T + 40, m.monitor.R, m.monitor.T + 70}));
    desktop->reserveSet(h, ScreenEdge::Top, q);
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[0].work.T == m.monitor.T + 70; }));
    EXPECT_TRUE(waitFor([&] { return x.geometry(h) == q; }));

    // Our own strip does not push our own strip away.
    EXPECT_EQ(desktop->reserveQuery(h, ScreenEdge::Top, strip), q);
    desktop->reserveRemove(h);
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[0].work.T == m.monitor.T + 40; }));
  });
}

TEST_F(ReservationTest, MonitorsCursorAndForeground) {
  WindowOptions settings;
  settings.name = "settings";
  settings.title = "Tickwell settings";
  settings.width = 400;
  settings.height = 300;
  Window* win = shell->createWindow(settings);
  runShell([&] {
    auto mons = desktop->monitors();
    ASSERT_FALSE(mons.empty());
    int primaries = 0;
    for (auto& m : mons) {
      primaries += m.primary;
      EXPECT_EQ(m.dpi, 96u) << m.name;
      EXPECT_FALSE(m.monitor.empty());
    }
    EXPECT_LE(primaries, 1);

    OtherClient x;
    XWarpPointer(x.dpy(), None, DefaultRootWindow(x.dpy()), 0, 0, 0, 0, 123, 45);
    XSync(x.dpy(), False);
    EXPECT_EQ(desktop->cursor(), (Point{123, 45}));
    EXPECT_FALSE(desktop->leftButtonDown());

    win->show();
    win->focus();
    ASSERT_TRUE(waitFor([&] {
      auto fg = desktop->foreground();
      return fg && fg->handle == win->handle();
    })) << "our window never became the active one";
    auto fg = desktop->foreground();
    EXPECT_EQ(fg->pid, desktop->ownPid());
    EXPECT_FALSE(fg->className.empty());
    EXPECT_GE(fg->rect.width(), 400);
    EXPECT_EQ(desktop->processImagePath(desktop->ownPid()), std::filesystem::read_symlink("/proc/self/exe").string());
    bool listed = false;
    for (auto& t : desktop->topWindows())
      if (t.handle == win->handle()) listed = t.title == "Tickwell settings" && t.visible;
    EXPECT_TRUE(listed);
  });
}

// The tool watcher's wait for the pointer: it ends with input from a pointing
// device (XTest's stands in for a mouse), after the longest wait without any,
// and at once when asked to stop, also in the middle of a wait.
TEST_F(ReservationTest, PointerWaitEndsOnInputOnTimeAndOnStop) {
  using namespace std::chrono;
  using Clock = steady_clock;
  OtherClient x;
  std::stop_source running;
  desktop->awaitPointer(milliseconds(0), running.get_token());  // forgets what came before

  auto t0 = Clock::now();
  EXPECT_TRUE(desktop->awaitPointer(milliseconds(300), running.get_token()));
  EXPECT_GE(Clock::now() - t0, milliseconds(290)) << "the wait ended without pointer input";

  // Input that came between two waits ends the next one at once.
  XTestFakeRelativeMotionEvent(x.dpy(), 3, 2, CurrentTime);
  XSync(x.dpy(), False);
  std::this_thread::sleep_for(milliseconds(50));
  t0 = Clock::now();
  EXPECT_TRUE(desktop->awaitPointer(seconds(10), running.get_token()));
  EXPECT_LT(Clock::now() - t0, seconds(2));

  // Input during a wait ends it.
  std::thread mover([&] {
    std::this_thread::sleep_for(milliseconds(200));
    XTestFakeButtonEvent(x.dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(x.dpy(), 1, False, CurrentTime);
    XSync(x.dpy(), False);
  });
  t0 = Clock::now();
  EXPECT_TRUE(desktop->awaitPointer(seconds(10), running.get_token()));
  EXPECT_LT(Clock::now() - t0, seconds(2));
  mover.join();
  desktop->awaitPointer(milliseconds(0), running.get_token());  // the release that came after the press

  std::stop_source stopping;
  std::thread stopper([&] {
    std::this_thread::sleep_for(milliseconds(200));
    stopping.request_stop();
  });
  t0 = Clock::now();
  EXPECT_FALSE(desktop->awaitPointer(seconds(10), stopping.get_token()));
  EXPECT_LT(Clock::now() - t0, seconds(2));
  stopper.join();
  EXPECT_FALSE(desktop->awaitPointer(seconds(10), stopping.get_token()));
}

}  // namespace
}  // namespace tw::test
