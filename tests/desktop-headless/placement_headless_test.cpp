// The bar windows of the whole program on a real X server with three logical
// monitors side by side (scripts/headless.sh --monitors 3): the strip each bar
// reserves, the edges, floating, spanning, hiding, stepping aside for a
// full-screen program and the second bar. What the tests see they read with a
// connection of their own, as another program would.
// GoogleTest before X11: Xlib's macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <gdk/gdkx.h>
#include <signal.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/startup.h"
#include "platform/linux/linux_shell.h"
#include "desktop/placement.h"
#include "platform/desktop_platform.h"
#include "support/loopback_endpoints.h"
#include "support/program_scenario.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

class HeadlessPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    useHome("home");
    x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr) << "no display: run under scripts/headless.sh --monitors 3";
  }
  void TearDown() override {
    if (x) XCloseDisplay(x);
  }

  // The data folders of the next program (each run leaves its settings behind).
  void useHome(const std::string& name) {
    setenv("XDG_CONFIG_HOME", home.file(name + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.file(name + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", home.file(name + "/cache").c_str(), 1);
    // A returning user: at a first start the settings window opens with the
    // welcome and takes the focus, which would be a window of its own in
    // every scenario (the full-screen one needs the focus on its window).
    const std::string settings = name + "/config/Tickwell/settings.json";
    if (!std::filesystem::exists(home.file(settings))) home.write(settings, R"({"reportsAsked": true})");
  }

  // Starts the program, runs the scenario beside its UI thread once it has
  // started, then quits it.
  void run(const std::function<void()>& scenario) {
    auto plat = makeDesktopPlatform();
    ASSERT_TRUE(plat.ok()) << plat.error();
    plat->endpoints = test::loopbackEndpoints();  // the placement needs no outside host
    StartupOptions opts;
    opts.openLogFile = false;
    auto program = startUp(std::move(plat.value()), opts);
    svc = program->svc.get();
    svc->barLines = [this] {
      std::lock_guard lock(linesM);
      return lines;
    };
    EXPECT_EQ(test::runScenario(*program,
                                [&] {
                                  scenario();
                                  // Out of the next test's way: every bar hidden, every strip given back.
                                  svc->tasks.stopAll();
                                  svc->settingsStore->update([](Settings& s) { s.Hidden = true; });
                                  svc->app->runOnUi([this] { svc->applyNow(); });
                                }),
              0);
    svc = nullptr;
    program.reset();  // an ended program leaves nothing behind for the next
  }

  void setLines(std::vector<BarLine> l) {
    std::lock_guard lock(linesM);
    lines = std::move(l);
  }

  static bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 8s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return cond();
  }

  // ---- what another program sees ----
  Rect geometry(NativeHandle w) {
    XWindowAttributes a;
    ::Window child;
    int gx = 0, gy = 0;
    if (!w || !XGetWindowAttributes(x, w, &a)) return {};
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &gx, &gy, &child);
    return Rect{gx, gy, gx + a.width, gy + a.height};
  }
  bool viewable(NativeHandle w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable;
  }
  bool exists(NativeHandle w) {
    XWindowAttributes a;
    return w && XGetWindowAttributes(x, w, &a);
  }
  bool hasStrut(NativeHandle w) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (!w || XGetWindowProperty(x, w, XInternAtom(x, "_NET_WM_STRUT_PARTIAL", False), 0, 12, False, XA_CARDINAL,
                                 &type, &format, &n, &after, &data) != Success)
      return false;
    if (data) XFree(data);
    return n == 12;
  }
  NativeHandle handleOf(const std::string& name) {
    Window* w = svc->app->window(name);
    return w ? w->handle() : 0;
  }
  MonitorInfo monitor(size_t i) {
    auto all = svc->plat.os->monitors();
    return i < all.size() ? all[i] : MonitorInfo{};
  }
  // A window of another program covering the first monitor, made active.
  ::Window fullScreenWindow() {
    ::Window w = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1920, 1080, 0, 0, 0);
    XClassHint hint{const_cast<char*>("video"), const_cast<char*>("Video")};
    XSetClassHint(x, w, &hint);
    Atom full = XInternAtom(x, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(x, w, XInternAtom(x, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&full), 1);
    long pid = 999999;
    XChangeProperty(x, w, XInternAtom(x, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XMapWindow(x, w);
    XSync(x, False);
    // Ask the window manager to activate it, as a program coming to the front does.
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(x, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 1;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XSync(x, False);
    return w;
  }

  test::TempDir home;
  Display* x = nullptr;
  TickerService* svc = nullptr;
  std::mutex linesM;
  std::vector<BarLine> lines{{1, 0}};
};

TEST_F(HeadlessPlacement, ThreeMonitors) {
  run([&] {
    auto all = svc->plat.os->monitors();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(svc->Monitors()[2], "3 · 1920 × 1080");
  });
}

TEST_F(HeadlessPlacement, TopReservesBottomMovesFloatGivesBack) {
  run([&] {
    NativeHandle bar = handleOf("bar");
    const Rect M = monitor(0).monitor;
    EXPECT_TRUE(waitFor([&] { return viewable(bar) && geometry(bar) == Rect{M.L, M.T, M.R, M.T + 30}; }))
        << "top strip; at " << geometry(bar).T;
    EXPECT_TRUE(waitFor([&] { return monitor(0).work == Rect{M.L, M.T + 30, M.R, M.B}; }))
        << "the work area shrinks by the bar's height";
    EXPECT_TRUE(waitFor([&] { return hasStrut(bar); }));
    EXPECT_EQ(monitor(1).work, monitor(1).monitor) << "other monitors keep theirs";

    svc->Set(0, "position", "bottom");
    EXPECT_TRUE(waitFor([&] { return geometry(bar) == Rect{M.L, M.B - 30, M.R, M.B}; }));
    EXPECT_TRUE(waitFor([&] { return monitor(0).work == Rect{M.L, M.T, M.R, M.B - 30}; }));

    svc->Set(0, "space", "float");
    EXPECT_TRUE(waitFor([&] { return monitor(0).work == M; })) << "the strip is given back";
    EXPECT_TRUE(waitFor([&] { return !hasStrut(bar); }));
    EXPECT_TRUE(waitFor([&] { return viewable(bar) && geometry(bar) == Rect{M.L, M.B - 30, M.R, M.B}; }))
        << "a floating bar stays where it was; at " << geometry(bar).T;
  });
}

TEST_F(HeadlessPlacement, JoinMakesSpanWindowsAndHidingReleasesEverything) {
  run([&] {
    svc->Set(0, "span", "join");
    // Handle on the right: the first bar on the rightmost monitor, span
    // window 1 on the leftmost, span window 2 in the middle.
    EXPECT_TRUE(waitFor([&] { return handleOf("bar-s1") && handleOf("bar-s2"); }));
    struct {
      const char* name;
      size_t monitor;
    } want[] = {{"bar", 2}, {"bar-s1", 0}, {"bar-s2", 1}};
    for (auto& w : want) {
      NativeHandle h = handleOf(w.name);
      const Rect M = monitor(w.monitor).monitor;
      EXPECT_TRUE(waitFor([&] { return viewable(h) && geometry(h) == Rect{M.L, M.T, M.R, M.T + 30}; }))
          << w.name << " at " << geometry(h).L << "," << geometry(h).T;
      EXPECT_TRUE(waitFor([&] { return monitor(w.monitor).work.T == M.T + 30; })) << w.name;
    }
    EXPECT_EQ(svc->SpanInfo("bar"), (std::vector<int64_t>{2, 3}));
    EXPECT_EQ(svc->SpanInfo("bar-s1"), (std::vector<int64_t>{0, 3}));

    toggleHidden(*svc);
    for (size_t i = 0; i < 3; ++i)
      EXPECT_TRUE(waitFor([&] { return monitor(i).work == monitor(i).monitor; })) << "monitor " << i + 1;
    for (auto& w : want) EXPECT_TRUE(waitFor([&] { return !viewable(handleOf(w.name)); })) << w.name;

    toggleHidden(*svc);
    for (auto& w : want) EXPECT_TRUE(waitFor([&] { return viewable(handleOf(w.name)); })) << w.name;
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(waitFor([&] { return monitor(i).work.T == 30; })) << i + 1;
  });
}

TEST_F(HeadlessPlacement, FullScreenProgramMakesTheBarsStepAside) {
  setLines({{1, 0}, {2, 3}});
  run([&] {
    NativeHandle bar = handleOf("bar"), bar2 = handleOf("bar2");
    ASSERT_TRUE(waitFor([&] { return viewable(bar) && viewable(bar2); }));
    ::Window video = fullScreenWindow();
    ASSERT_TRUE(waitFor([&] {
      auto fg = svc->plat.os->foreground();
      return fg && fg->handle == video;
    })) << "the window manager did not activate the full-screen window";
    EXPECT_TRUE(waitFor([&] { return !viewable(bar) && !viewable(bar2); }, 3s));
    EXPECT_TRUE(svc->bars.fsHidden);

    XDestroyWindow(x, video);
    XSync(x, False);
    EXPECT_TRUE(waitFor([&] { return viewable(bar) && viewable(bar2); }, 3s)) << "back when it goes";
    EXPECT_FALSE(svc->bars.fsHidden);
    const Rect M = monitor(0).monitor;
    EXPECT_TRUE(waitFor([&] { return geometry(bar) == Rect{M.L, M.T, M.R, M.T + 30}; }));
  });
}

TEST_F(HeadlessPlacement, SecondBarAppearsAtTheOtherEdge) {
  run([&] {
    NativeHandle bar2 = handleOf("bar2");
    const Rect M = monitor(0).monitor;
    ASSERT_TRUE(waitFor([&] { return viewable(handleOf("bar")); }));
    EXPECT_FALSE(viewable(bar2)) << "no line on bar 2 yet";

    setLines({{1, 0}, {2, 3}, {2, 4}});
    svc->apply();
    EXPECT_TRUE(waitFor([&] { return viewable(bar2) && geometry(bar2) == Rect{M.L, M.B - 60, M.R, M.B}; }))
        << "at " << geometry(bar2).T;
    EXPECT_TRUE(waitFor([&] { return monitor(0).work == Rect{M.L, M.T + 30, M.R, M.B - 60}; }));

    setLines({{1, 0}});
    svc->apply();
    EXPECT_TRUE(waitFor([&] { return !viewable(bar2); }));
    EXPECT_TRUE(waitFor([&] { return monitor(0).work == Rect{M.L, M.T + 30, M.R, M.B}; }));
  });
}

TEST_F(HeadlessPlacement, AnEndedProgramLeavesNothingBehind) {
  using linux_shell::LinuxShell;
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  // Twice in one process: the second program must not meet anything of the first.
  for (int round = 1; round <= 2; ++round) {
    useHome("round" + std::to_string(round));  // the first one ends hidden
    std::vector<NativeHandle> made;
    run([&] {
      ASSERT_TRUE(waitFor([&] { return viewable(handleOf("bar")); }))
          << "round " << round << "; stepped aside for a full-screen program: " << svc->bars.fsHidden.load();
      EXPECT_TRUE(waitFor([&] { return LinuxShell::liveWebViews() > 0; })) << "the pages were loaded";
      for (Window* w : svc->app->windows()) made.push_back(w->handle());
    });
    ASSERT_FALSE(made.empty());
    XSync(x, False);
    for (NativeHandle h : made) EXPECT_FALSE(exists(h)) << "round " << round << ": window " << h;
    EXPECT_EQ(LinuxShell::liveWebViews(), 0) << "round " << round;
    struct sigaction after {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "round " << round << ": SIGTERM is the process's again";

    // GDK asking about a window of ours that is gone gets its error, once.
    GdkDisplay* gdisplay = gdk_display_get_default();
    gdk_x11_display_error_trap_push(gdisplay);
    XWindowAttributes a;
    XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(gdisplay), made.front(), &a);
    EXPECT_NE(gdk_x11_display_error_trap_pop(gdisplay), 0);
  }
}

}  // namespace
}  // namespace tw
