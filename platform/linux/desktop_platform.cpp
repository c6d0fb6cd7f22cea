// The real platform of a Linux desktop: GTK and WebKit windows, the X11 or
// the Wayland desktop, libcurl, the system clock.
#include "platform/desktop_platform.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <gdk/gdkx.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

#include "platform/linux/linux_shell.h"
#include "platform/linux/render_choice.h"
#include "platform/linux/session_choice.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/wayland_desktop.h"
#include "platform/linux/x11_desktop.h"

namespace tw {

namespace linux_shell {
extern const unsigned char trayIconBytes[];
extern const std::size_t trayIconBytesSize;
}  // namespace linux_shell

Result<Platform> makeDesktopPlatform() {
  using linux_shell::DesktopKind;
  linux_shell::SessionChoice choice = linux_shell::chooseSession(
      std::getenv("WAYLAND_DISPLAY"), std::getenv("TICKWELL_DESKTOP"), linux_shell::compositorOffersLayerShell);
  std::shared_ptr<linux_shell::LinuxShell> shell;
  std::shared_ptr<linux_shell::LinuxDesktop> os;
  if (choice.kind == DesktopKind::Wayland) {
    gdk_set_allowed_backends("wayland");
    linux_shell::keepSoftwareGLOut();
    bool opened = gtk_init_check(nullptr, nullptr);
    linux_shell::endKeepingSoftwareGLOut();
    if (!opened) return fail("cannot open the Wayland display (is WAYLAND_DISPLAY set?)");
    if (!gtk_layer_is_supported()) return fail("the Wayland compositor offers no layer surfaces (" + choice.reason + ")");
    shell = std::make_shared<linux_shell::LinuxShell>();
    auto desktop = std::make_shared<linux_shell::WaylandDesktop>(*shell);
    shell->setDesktop(desktop.get());
    os = desktop;
  } else {
    // The desktop queries use a connection of their own from several threads.
    XInitThreads();
    gdk_set_allowed_backends("x11");
    linux_shell::keepSoftwareGLOut();
    bool opened = gtk_init_check(nullptr, nullptr);
    linux_shell::endKeepingSoftwareGLOut();
    if (!opened) return fail("cannot open the X display (is DISPLAY set?)");
    shell = std::make_shared<linux_shell::LinuxShell>();
    auto desktop = std::make_shared<linux_shell::X11Desktop>(*shell);
    if (!desktop->connected()) return fail("cannot open the X display (is DISPLAY set?)");
    shell->setDesktop(desktop.get());
    os = desktop;
  }
  shell->noteAtStart(linux_shell::sessionChoiceLine(choice));

  Platform p;
  p.shell = shell;
  p.os = os;
  p.net = systemNet();
  p.clock = realClock();
  p.endpoints = endpointsFromEnvironment();
  p.configDir = userConfigDir();
  return p;
}

bool anotherInstanceRuns(const std::string& id) {
  return linux_shell::claimInstance(id) == linux_shell::InstanceClaim::Another;
}

// WebKitGTK is linked into the program: when it is missing, the program
// does not start at all.
std::optional<std::string> webViewUnavailable() { return std::nullopt; }
bool explainWebViewUnavailable(const std::string&) { return false; }

std::string trayIconPng() {
  return std::string(reinterpret_cast<const char*>(linux_shell::trayIconBytes), linux_shell::trayIconBytesSize);
}

}  // namespace tw
