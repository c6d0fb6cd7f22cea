// The bar windows of the whole program on a headless sway
// (scripts/headless-sway.sh): the layer surfaces' exclusive zones as the
// compositor applies them (the workspace's usable area), where the bars are
// drawn (read back from the screen with grim), the second bar and spanning.
// What the tests see they ask the compositor, as another program would.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/startup.h"
#include "desktop/card.h"
#include "platform/desktop_platform.h"
#include "platform/json.h"
#include "platform/linux/wayland_desktop.h"
#include "support/loopback_endpoints.h"
#include "support/program_scenario.h"
#include "support/temp_dir.h"
#include "virtual_pointer.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

std::string output(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << b.x << "," << b.y << " " << b.width << "x" << b.height;
}

Box boxOf(const Json& rect) {
  return Box{rect.value("x", 0), rect.value("y", 0), rect.value("width", 0), rect.value("height", 0)};
}

class WaylandPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(getenv("SWAYSOCK") && getenv("WAYLAND_DISPLAY")) << "run under scripts/headless-sway.sh";
    setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
    setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
    // A returning user: at a first start the settings window opens with the
    // welcome, a window of its own in every scenario.
    home.write("config/Tickwell/settings.json", R"({"reportsAsked": true})");
  }

  // Starts the program, runs the scenario beside its UI thread once it has
  // started, then quits it.
  void run(const std::function<void()>& scenario) {
    auto plat = makeDesktopPlatform();
    ASSERT_TRUE(plat.ok()) << plat.error();
    ASSERT_NE(dynamic_cast<linux_shell::WaylandDesktop*>(plat.value().os.get()), nullptr)
        << "the Wayland desktop was not chosen";
    plat->endpoints = test::loopbackEndpoints();  // the placement needs no outside host
    StartupOptions opts;
    opts.openLogFile = false;
    opts.assets = embeddedAsset;  // the bar's own page, drawn as the user sees it
    auto program = startUp(std::move(plat.value()), opts);
    svc = program->svc.get();
    svc->barLines = [this] {
      std::lock_guard lock(linesM);
      return lines;
    };
    EXPECT_EQ(test::runScenario(*program,
                                [&] {
                                  scenario();
                                  svc->tasks.stopAll();
                                }),
              0);
    svc = nullptr;
  }

  void setLines(std::vector<BarLine> l) {
    std::lock_guard lock(linesM);
    lines = std::move(l);
  }

  static bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 8s) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
      if (cond()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return cond();
  }

  // ---- what the compositor says ----
  static Json tree() {
    Json t = Json::parse(output("swaymsg -r -t get_tree"), nullptr, false);
    return t.is_discarded() ? Json::object() : t;
  }
  // The area the compositor leaves the windows of output's workspace.
  static Box usable(const std::string& name) {
    for (const Json& o : tree().value("nodes", Json::array()))
      if (o.value("name", "") == name)
        for (const Json& ws : o.value("nodes", Json::array()))
          if (ws.value("type", "") == "workspace") return boxOf(ws["rect"]);
    return {};
  }
  // The rectangle of the first window whose title is title; empty when none.
  static Box windowNamed(const Json& node, const std::string& title) {
    if (node.value("name", Json()).is_string() && node.value("name", "") == title && node.contains("app_id"))
      return boxOf(node["rect"]);
    for (const char* kids : {"nodes", "floating_nodes"})
      for (const Json& n : node.value(kids, Json::array()))
        if (Box b = windowNamed(n, title); b.width > 0) return b;
    return {};
  }
  // The share of the pixels along a row of the screen for which is(r, g, b).
  static double rowShare(int y, int x0, int width, const std::function<bool(int, int, int)>& is) {
    std::string ppm = output("grim -g '" + std::to_string(x0) + "," + std::to_string(y) + " " + std::to_string(width) +
                             "x1' -t ppm -");
    // "P6\n<w> <h>\n255\n" then RGB triples.
    size_t at = 0;
    for (int lines = 0; lines < 3; ++lines) {
      at = ppm.find('\n', at);
      if (at == std::string::npos) return 0;
      ++at;
    }
    size_t n = (ppm.size() - at) / 3, hits = 0;
    for (size_t i = 0; i < n; ++i) {
      auto c = [&](int k) { return static_cast<int>(static_cast<unsigned char>(ppm[at + 3 * i + k])); };
      hits += is(c(0), c(1), c(2));
    }
    return n ? static_cast<double>(hits) / n : 0;
  }
  // The bar's dark blue rather than the compositor's grey background.
  static double barShare(int y, int x0 = 0, int width = 1920) {
    return rowShare(y, x0, width, [](int r, int, int b) { return b > r + 8; });
  }
  // The card's own background (#16191F).
  static bool cardAt(int y, int x0, int width) {
    return rowShare(y, x0, width, [](int r, int g, int b) {
             return std::abs(r - 0x16) <= 3 && std::abs(g - 0x19) <= 3 && std::abs(b - 0x1F) <= 3;
           }) > 0.9;
  }
  static bool barAt(int y, int x0 = 0, int width = 1920) { return barShare(y, x0, width) > 0.6; }
  // A screenshot for a person to look at, when TICKWELL_SHOTS names a folder.
  static void grabScreen(const std::string& name) {
    if (const char* dir = getenv("TICKWELL_SHOTS"); dir && *dir)
      (void)!system(("grim '" + std::string(dir) + "/wayland-" + name + ".png'").c_str());
  }
  // Moves or clicks the seat's pointer, as a mouse would.
  static void seat(const std::string& what) { (void)!system(("swaymsg -q seat seat0 cursor " + what).c_str()); }
  static void click(test::VirtualPointer& mouse, int x, int y) {
    seat("set " + std::to_string(x) + " " + std::to_string(y));
    mouse.click();
  }
  MonitorInfo monitor(size_t i) {
    auto all = svc->plat.os->monitors();
    return i < all.size() ? all[i] : MonitorInfo{};
  }

  test::TempDir home;
  TickerService* svc = nullptr;
  std::mutex linesM;
  std::vector<BarLine> lines{{1, 0}};
};

TEST_F(WaylandPlacement, TopAndBottomReserveTheirStripFloatingReservesNothing) {
  run([&] {
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 30, 1920, 1050}; }))
        << "the top strip is kept free; usable " << usable("HEADLESS-1");
    EXPECT_TRUE(waitFor([&] { return barAt(15); })) << "the bar is drawn at the top";
    EXPECT_FALSE(barAt(45));
    EXPECT_EQ(monitor(0).work, (Rect{0, 30, 1920, 1080}));

    // An ordinary window opened now keeps out of the strip.
    svc->settingsWin->show();
    Box settings;
    EXPECT_TRUE(waitFor([&] { return (settings = windowNamed(tree(), "Tickwell settings")).width > 0; }));
    EXPECT_GE(settings.y, 30) << "the window overlaps the bar: " << settings;
    EXPECT_TRUE(barAt(15)) << "the bar stays above the window";
    grabScreen("top-and-window");
    svc->app->runOnUi([this] { svc->settingsWin->hide(); });

    svc->Set(0, "position", "bottom");
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 0, 1920, 1050}; }))
        << "usable " << usable("HEADLESS-1");
    EXPECT_TRUE(waitFor([&] { return barAt(1065) && !barAt(15); })) << "the bar is drawn at the bottom";

    svc->Set(0, "space", "float");
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 0, 1920, 1080}; }))
        << "a floating bar reserves nothing; usable " << usable("HEADLESS-1");
    EXPECT_TRUE(barAt(1065)) << "a floating bar stays at its edge";
    EXPECT_EQ(monitor(0).work, monitor(0).monitor);
  });
}

TEST_F(WaylandPlacement, DraggedHeightIsTheEdgeMargin) {
  run([&] {
    ASSERT_TRUE(waitFor([&] { return barAt(15); }));
    svc->settingsStore->update([](Settings& s) {
      s.Position = "free";
      s.FreeY = 0.5;
    });
    svc->apply();
    EXPECT_TRUE(waitFor([&] { return barAt(555) && !barAt(15); })) << "the bar is at half the height";
    grabScreen("dragged-height");
    EXPECT_FALSE(barAt(535));
    EXPECT_FALSE(barAt(575));
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 0, 1920, 1080}; }))
        << "a bar at a dragged height reserves nothing; usable " << usable("HEADLESS-1");
  });
}

TEST_F(WaylandPlacement, SecondBarAtTheOtherEdge) {
  run([&] {
    ASSERT_TRUE(waitFor([&] { return barAt(15); }));
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 30, 1920, 1050}; })) << "no line on bar 2 yet";
    setLines({{1, 0}, {2, 3}, {2, 4}});
    svc->apply();
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 30, 1920, 990}; }))
        << "both strips are kept free; usable " << usable("HEADLESS-1");
    // What the second bar draws depends on its lines' data (none here), so
    // only its strip is checked: two lines high, at the bottom.
    grabScreen("second-bar");
    EXPECT_EQ(monitor(0).work, (Rect{0, 30, 1920, 1020}));

    setLines({{1, 0}});
    svc->apply();
    EXPECT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 30, 1920, 1050}; }));
  });
}

// What a window was told of the pointer: it came in, a click ended on it.
struct PointerCount {
  std::atomic<int> enters{0}, clicks{0};
};

gboolean countEnters(GtkWidget*, GdkEvent* event, gpointer count) {
  if (event->type == GDK_ENTER_NOTIFY) ++static_cast<PointerCount*>(count)->enters;
  return FALSE;
}

void countClicks(GtkButton*, gpointer count) { ++static_cast<PointerCount*>(count)->clicks; }

TEST_F(WaylandPlacement, PassThroughLetsClicksThroughButKeepsTheHandle) {
  test::VirtualPointer mouse;
  ASSERT_TRUE(mouse.made()) << "the compositor offers no virtual pointer";
  run([&] {
    // Floating, so an ordinary window lies under the bar.
    svc->Set(0, "space", "float");
    ASSERT_TRUE(waitFor([&] { return usable("HEADLESS-1") == Box{0, 0, 1920, 1080} && barAt(15); }));
    // The window's own GDK events.
    PointerCount seen;
    std::atomic<int>& clicks = seen.clicks;
    GtkWidget* below = nullptr;
    svc->app->runOnUi([&] {
      below = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_title(GTK_WINDOW(below), "below");
      // A button over the whole window: a click that reaches it is clicked.
      GtkWidget* button = gtk_button_new_with_label("below");
      gtk_container_add(GTK_CONTAINER(below), button);
      gtk_widget_add_events(below, GDK_ENTER_NOTIFY_MASK);
      g_signal_connect(below, "event", G_CALLBACK(countEnters), &seen);
      g_signal_connect(button, "clicked", G_CALLBACK(countClicks), &seen);
      gtk_widget_show_all(below);
    });
    ASSERT_TRUE(waitFor([&] { return windowNamed(tree(), "below").y == 0; })) << "the window lies under the bar";
    EXPECT_TRUE(barAt(15)) << "the bar is drawn above the window";

    // Clicked once the window has been told the pointer is over it: the
    // compositor sends a surface nothing before it has drawn its first frame.
    ASSERT_TRUE(waitFor([&] {
      seat("set 960 600");
      return seen.enters > 0;
    })) << "the pointer never came over the window";
    click(mouse, 960, 600);
    ASSERT_TRUE(waitFor([&] { return clicks == 1; })) << "a click on the window itself";
    click(mouse, 960, 15);
    EXPECT_TRUE(waitFor([&] { return clicks == 2; })) << "the click on the bar reached the window below";
    EXPECT_FALSE(svc->bars.edge.overBar()) << "the bar saw a pointer it lets through";

    // The tool zone at the handle's end (right) still takes the pointer.
    seat("set 1900 15");
    EXPECT_TRUE(waitFor([&] { return svc->plat.os->cursor() == Point{1900, 15}; })) << "hovering the handle is seen";
    EXPECT_TRUE(waitFor([&] { return !svc->bars.ignoring; })) << "the bar takes the mouse over its tools";
    seat("set 960 600");
    EXPECT_TRUE(waitFor([&] { return svc->bars.ignoring.load(); })) << "and lets it through again once it left";

    svc->Set(0, "mouse", "take");
    EXPECT_TRUE(waitFor([&] { return !svc->bars.ignoring; }));
    // The surface takes the pointer from its next frame on: moved over it
    // until it does.
    int nudge = 0;
    EXPECT_TRUE(waitFor([&] {
      seat("set " + std::to_string(800 + (++nudge & 1)) + " 15");
      return svc->plat.os->cursor().Y == 15 && svc->plat.os->cursor().X >= 800;
    })) << "the bar takes the pointer";
    mouse.click();
    EXPECT_EQ(clicks.load(), 2) << "a bar that takes the mouse keeps the click";
    svc->app->runOnUi([&] { gtk_widget_destroy(below); });
  });
}

TEST_F(WaylandPlacement, FullScreenWindowCoversTheBar) {
  run([&] {
    ASSERT_TRUE(waitFor([&] { return barAt(15); }));
    GtkWidget* video = nullptr;
    svc->app->runOnUi([&] {
      video = gtk_window_new(GTK_WINDOW_TOPLEVEL);
      gtk_window_set_title(GTK_WINDOW(video), "video");
      gtk_container_add(GTK_CONTAINER(video), gtk_button_new_with_label("video"));
      gtk_widget_show_all(video);
      gtk_window_fullscreen(GTK_WINDOW(video));
    });
    EXPECT_TRUE(waitFor([&] { return windowNamed(tree(), "video") == Box{0, 0, 1920, 1080}; }))
        << "the window is not full-screen: " << windowNamed(tree(), "video");
    // The compositor draws it above the top layer; the bar itself stays as it was.
    EXPECT_TRUE(waitFor([&] { return !barAt(15); })) << "the bar is drawn over the full-screen window";
    grabScreen("full-screen");
    EXPECT_FALSE(svc->plat.os->foreground()) << "a Wayland client is told nothing of the focused window";
    EXPECT_FALSE(svc->bars.fsHidden);

    svc->app->runOnUi([&] { gtk_window_unfullscreen(GTK_WINDOW(video)); });
    EXPECT_TRUE(waitFor([&] { return barAt(15); })) << "the bar shows again when the window leaves full screen";
    svc->app->runOnUi([&] { gtk_widget_destroy(video); });
  });
}

TEST_F(WaylandPlacement, CardOpensNextToTheItem) {
  run([&] {
    svc->Set(0, "mouse", "take");
    ASSERT_TRUE(waitFor([&] { return barAt(15); }));
    // As the bar's page asks when a symbol is clicked 400 pixels from its left end.
    svc->OpenCard("bar", "BTC", 400);
    // Centred on the click, 6 pixels below the bar: 250..550 by 36..36 + cardHeight.
    EXPECT_TRUE(waitFor([&] { return cardAt(330, 252, 296); })) << "no card below the item";
    EXPECT_TRUE(cardAt(38, 252, 296)) << "the card's top is not 6 pixels below the bar";
    EXPECT_FALSE(cardAt(36 + cardHeight + 4, 252, 296)) << "the card is taller than it should be";
    EXPECT_FALSE(cardAt(330, 240, 8)) << "the card starts left of the click's centring";
    EXPECT_FALSE(cardAt(330, 552, 8)) << "the card ends right of the click's centring";
    EXPECT_TRUE(barAt(15)) << "the bar stays";
    grabScreen("card");
  });
}

// Run with as many outputs as TICKWELL_TEST_OUTPUTS says (2 or 3).
TEST_F(WaylandPlacement, OneLineAcrossEveryOutput) {
  const char* env = getenv("TICKWELL_TEST_OUTPUTS");
  const int outputs = env ? atoi(env) : 2;
  run([&] {
    ASSERT_EQ(static_cast<int>(svc->plat.os->monitors().size()), outputs);
    svc->Set(0, "span", "join");
    for (int i = 0; i < outputs; ++i) {
      std::string name = "HEADLESS-" + std::to_string(i + 1);
      EXPECT_TRUE(waitFor([&] { return usable(name) == Box{1920 * i, 30, 1920, 1050}; }))
          << name << " usable " << usable(name);
      EXPECT_TRUE(waitFor([&] { return barAt(15, 1920 * i, 1920); })) << "a bar on " << name;
    }
    for (int i = 0; i < outputs; ++i) EXPECT_EQ(monitor(i).work.T, 30) << "output " << i + 1;
    grabScreen("span-" + std::to_string(outputs));
  });
}

}  // namespace
}  // namespace tw
