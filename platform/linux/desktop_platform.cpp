// The real platform of a Linux desktop: GTK and WebKit windows, the X11
// desktop, libcurl, the system clock.
#include "platform/desktop_platform.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "platform/linux/linux_shell.h"
#include "platform/linux/render_choice.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/x11_desktop.h"

namespace tw {

namespace linux_shell {
extern const unsigned char trayIconBytes[];
extern const std::size_t trayIconBytesSize;
}  // namespace linux_shell

Result<Platform> makeDesktopPlatform() {
  // The desktop queries use a connection of their own from several threads.
  XInitThreads();
  gdk_set_allowed_backends("x11");
  linux_shell::keepSoftwareGLOut();
  bool opened = gtk_init_check(nullptr, nullptr);
  linux_shell::endKeepingSoftwareGLOut();
  if (!opened) return fail("cannot open the X display (is DISPLAY set?)");
  auto shell = std::make_shared<linux_shell::LinuxShell>();
  auto desktop = std::make_shared<linux_shell::X11Desktop>(*shell);
  if (!desktop->connected()) return fail("cannot open the X display (is DISPLAY set?)");
  shell->setDesktop(desktop.get());

  Platform p;
  p.shell = shell;
  p.os = desktop;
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
