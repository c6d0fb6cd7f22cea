// Logical monitors (xrandr --setmonitor) each with their own work area. The
// test needs a display of two monitors: "scripts/headless.sh --monitors 2";
// on any other display it is skipped.
#include "shell_fixture.h"

namespace tw::test {
namespace {

using TwoMonitors = ShellTest;

TEST_F(TwoMonitors, EachMonitorHasItsOwnWorkArea) {
  if (desktop->monitors().size() != 2) GTEST_SKIP() << "needs two monitors (scripts/headless.sh --monitors 2)";
  WindowOptions bar;
  bar.name = "bar";
  bar.title = "Tickwell";
  bar.width = 1200;
  bar.height = 30;
  bar.onTop = true;
  bar.frameless = true;
  bar.transparent = true;
  bar.inTaskbar = false;
  Window* win = shell->createWindow(bar);
  runShell([&] {
    auto mons = desktop->monitors();
    // In enumeration order, side by side, the first primary, 96 DPI from the size in millimetres.
    EXPECT_EQ(mons[0].monitor, (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(mons[1].monitor, (Rect{1920, 0, 3840, 1080}));
    EXPECT_TRUE(mons[0].primary);
    EXPECT_FALSE(mons[1].primary);
    EXPECT_EQ(mons[0].dpi, 96u);
    EXPECT_EQ(mons[1].dpi, 96u);

    // A strip at the bottom of the second monitor takes nothing from the first.
    NativeHandle h = win->handle();
    desktop->reserveNew(h);
    Rect strip{1920, 1080 - 30, 3840, 1080};
    desktop->reserveSet(h, ScreenEdge::Bottom, desktop->reserveQuery(h, ScreenEdge::Bottom, strip));
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[1].work == (Rect{1920, 0, 3840, 1050}); }));
    EXPECT_EQ(desktop->monitors()[0].work, mons[0].monitor);
    OtherClient x;
    EXPECT_TRUE(waitFor([&] { return x.geometry(h) == strip; }));
    EXPECT_EQ(desktop->windowDpi(h), 96u);
    desktop->reserveRemove(h);
    EXPECT_TRUE(waitFor([&] { return desktop->monitors()[1].work == mons[1].monitor; }));
  });
}

}  // namespace
}  // namespace tw::test
