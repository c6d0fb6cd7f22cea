// Which desktop the shell picks from the session's environment.
#include "platform/linux/session_choice.h"

#include <gtest/gtest.h>

namespace tw::linux_shell {
namespace {

TEST(SessionChoice, FromTheEnvironmentAndTheCompositor) {
  struct Case {
    const char* wayland;
    const char* forced;
    bool layerShell;
    DesktopKind want;
    bool asked;  // whether the compositor had to be asked
    const char* reasonHas;
  } cases[] = {
      {nullptr, nullptr, true, DesktopKind::X11, false, "no Wayland session"},
      {"", nullptr, true, DesktopKind::X11, false, "no Wayland session"},
      {"wayland-0", nullptr, true, DesktopKind::Wayland, true, "offers layer surfaces"},
      // GNOME's session: no layer surfaces, so X11 through XWayland.
      {"wayland-0", nullptr, false, DesktopKind::X11, true, "XWayland"},
      {"wayland-0", "x11", true, DesktopKind::X11, false, "TICKWELL_DESKTOP=x11"},
      {nullptr, "wayland", false, DesktopKind::Wayland, false, "TICKWELL_DESKTOP=wayland"},
      {"wayland-0", "mir", true, DesktopKind::Wayland, true, "neither wayland nor x11"},
      {nullptr, "", true, DesktopKind::X11, false, "no Wayland session"},
  };
  for (const Case& c : cases) {
    bool asked = false;
    SessionChoice got = chooseSession(c.wayland, c.forced, [&] {
      asked = true;
      return c.layerShell;
    });
    std::string label = std::string(c.wayland ? c.wayland : "(unset)") + " / " + (c.forced ? c.forced : "(unset)");
    EXPECT_EQ(got.kind, c.want) << label;
    EXPECT_EQ(asked, c.asked) << label;
    EXPECT_NE(got.reason.find(c.reasonHas), std::string::npos) << label << ": " << got.reason;
    EXPECT_NE(sessionChoiceLine(got).find(c.want == DesktopKind::Wayland ? "Wayland" : "X11"), std::string::npos);
  }
}

}  // namespace
}  // namespace tw::linux_shell
