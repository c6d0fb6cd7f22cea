// The program's own start-up on the real shell: its tray menu and its global
// shortcuts with their fallbacks.
#include <X11/keysym.h>

#include "app/startup.h"
#include "dbus_menu.h"
#include "platform/linux/spawn.h"
#include "shell_fixture.h"
#include "support/loopback_endpoints.h"

namespace tw::test {
namespace {

class ProgramTest : public ShellTest {
 protected:
  std::unique_ptr<Program> start() {
    plat.configDir = home.file("config");
    plat.endpoints = loopbackEndpoints();  // what is under test needs no outside host
    StartupOptions o;
    o.openLogFile = false;
    o.trayIcon = trayIconPng();
    auto program = startUp(std::move(plat), o);
    program->options.singleInstanceId = "app.tickwell.test." + std::to_string(::getpid());
    program->options.onPanic = options.onPanic;
    return program;
  }

  static void press(const std::string& keys) {
    // xdotool types through XTEST, as a keyboard would.
    ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + keys).c_str()), 0);
  }
};

// Key order does not matter when comparing menus.
nlohmann::json plain(const Json& j) { return nlohmann::json::parse(j.dump()); }

Json item(const char* kind, const char* label, std::optional<bool> checked = std::nullopt, bool enabled = true) {
  Json j{{"kind", kind}, {"label", label}, {"enabled", enabled}};
  if (checked) j["checked"] = *checked;
  return j;
}

TEST_F(ProgramTest, TrayMenuHasItsLabelsAndFollowsTheSettings) {
  auto program = start();
  TickerService& svc = *program->svc;
  runShell(program->options, [&] {
    Json expected = Json::array({
        item("disabled", "Tickwell", std::nullopt, false),
        item("separator", ""),
        item("check", "Show the line", true),
        item("submenu", "Mouse over the line"),
        item("text", "Settings…"),
        item("text", "Studio…"),
        item("separator", ""),
        item("text", "Quit Tickwell"),
    });
    expected[3]["children"] = Json::array({
        item("radio", "Pass through — clicks reach the window underneath", true),
        item("radio", "Take — stop, scroll and open a symbol card", false),
    });
    EXPECT_EQ(shell->traySnapshot(), expected);
    // The same menu as a panel reads it from the bus (the title shows as a
    // disabled text item there).
    Json exportedExpected = expected;
    exportedExpected[0]["kind"] = "text";
    Json exported;
    ASSERT_TRUE(waitFor([&] {
      exported = exportedTrayMenu();
      return plain(exported) == plain(exportedExpected);
    })) << "exported: " << exported.dump(1);

    // Choosing "take" sets the setting, and the radio items follow.
    ASSERT_TRUE(shell->activateTrayItem(svc.miTake));
    ASSERT_TRUE(waitFor([&] {
      Json t = shell->traySnapshot();
      return t[3]["children"][0]["checked"] == false && t[3]["children"][1]["checked"] == true;
    }));
    EXPECT_EQ(svc.settingsStore->get().Mouse, "take");

    // A change made elsewhere (a page's Set) reaches the menu too.
    svc.Set(0, "mouse", "pass");
    ASSERT_TRUE(waitFor([&] { return shell->traySnapshot()[3]["children"][0]["checked"] == true; }));
    EXPECT_EQ(shell->traySnapshot()[3]["children"][1]["checked"], false);

    ASSERT_TRUE(shell->activateTrayItem(svc.miShow));
    ASSERT_TRUE(waitFor([&] { return shell->traySnapshot()[2]["checked"] == false; }));
    EXPECT_TRUE(svc.settingsStore->get().Hidden);
    EXPECT_TRUE(waitFor([&] {
      Json m = exportedTrayMenu();
      return m.is_array() && m.size() > 3 && m[2]["checked"] == false && m[3]["children"][0]["checked"] == true;
    })) << "the bus menu did not follow: " << exportedTrayMenu().dump(1);

    // "Settings…" shows the settings window.
    ASSERT_TRUE(shell->activateTrayItem("settings"));
    EXPECT_TRUE(waitFor([&] { return svc.settingsWin->visible(); }));
  });
}

TEST_F(ProgramTest, ATakenShortcutFallsBackAndShortcutReportsIt) {
  // Another program holds Ctrl+Alt+T (exactly those modifiers).
  OtherClient other;
  Display* d = other.dpy();
  KeyCode t = XKeysymToKeycode(d, XK_t);
  XGrabKey(d, t, ControlMask | Mod1Mask, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);

  auto program = start();
  TickerService& svc = *program->svc;
  EXPECT_EQ(svc.shortcut.get(), "Ctrl+Alt+Shift+T");
  EXPECT_EQ(svc.hideKey.get(), "Ctrl+Alt+B");
  EXPECT_EQ(program->registry.call("Shortcut", Json::array()).value(), "Ctrl+Alt+Shift+T");
  EXPECT_EQ(program->registry.call("HideKey", Json::array()).value(), "Ctrl+Alt+B");

  runShell(program->options, [&] {
    ASSERT_EQ(svc.settingsStore->get().Mouse, "pass");
    press("ctrl+alt+shift+t");
    EXPECT_TRUE(waitFor([&] { return svc.settingsStore->get().Mouse == "take"; })) << "the fallback shortcut did nothing";
    // With Caps Lock on the shortcut still works.
    press("Caps_Lock");
    press("ctrl+alt+shift+t");
    EXPECT_TRUE(waitFor([&] { return svc.settingsStore->get().Mouse == "pass"; })) << "Caps Lock stopped the shortcut";
    press("Caps_Lock");
    press("ctrl+alt+b");
    EXPECT_TRUE(waitFor([&] { return svc.settingsStore->get().Hidden; }));
    EXPECT_TRUE(waitFor([&] { return shell->traySnapshot()[2]["checked"] == false; }));
  });
}

TEST_F(ProgramTest, BothCombinationsTakenLeaveNoShortcut) {
  OtherClient other;
  Display* d = other.dpy();
  KeyCode b = XKeysymToKeycode(d, XK_b);
  XGrabKey(d, b, ControlMask | Mod1Mask, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XGrabKey(d, b, ControlMask | Mod1Mask | ShiftMask, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  auto program = start();
  EXPECT_EQ(program->svc->hideKey.get(), "");
  EXPECT_EQ(program->svc->shortcut.get(), "Ctrl+Alt+T");
  auto direct = shell->registerShortcut("Ctrl+Alt+B", [] {});
  ASSERT_FALSE(direct.ok());
  EXPECT_NE(direct.error().find("taken"), std::string::npos) << direct.error();
  EXPECT_FALSE(shell->registerShortcut("Ctrl+Hyper+Q", [] {}).ok());
}

}  // namespace
}  // namespace tw::test
