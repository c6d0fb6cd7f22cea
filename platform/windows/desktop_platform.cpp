// The real platform of a Windows desktop: Win32 windows with WebView2 views,
// the Win32 desktop, WinHTTP, the system clock.
#include "platform/desktop_platform.h"

#include <windows.h>
#include <objbase.h>

#include "platform/windows/single_instance.h"
#include "platform/windows/webview_runtime.h"
#include "platform/windows/win32_desktop.h"
#include "platform/windows/win_shell.h"

namespace tw {

namespace win {
extern const unsigned char trayIconBytes[];
extern const std::size_t trayIconBytesSize;
}  // namespace win

Result<Platform> makeDesktopPlatform() {
  // WebView2 and the shell's dialogs want a single-threaded apartment on the UI thread.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return fail("cannot start COM");
  auto shell = std::make_shared<win::WinShell>();
  if (!shell->messageWindow()) return fail("cannot create the shell's window");
  Platform p;
  p.shell = shell;
  p.os = std::make_shared<win::Win32Desktop>();
  p.net = systemNet();
  p.clock = realClock();
  p.endpoints = endpointsFromEnvironment();
  p.configDir = userConfigDir();
  return p;
}

bool anotherInstanceRuns(const std::string& id) {
  return win::claimInstance(id) == win::InstanceClaim::Another;
}

std::optional<std::string> webViewUnavailable() {
  auto version = win::webViewRuntimeVersion();
  if (!version) return version.error();
  return std::nullopt;
}

bool explainWebViewUnavailable(const std::string& reason) {
  return win::explainWebViewTrouble(win::RuntimeTrouble::Missing, reason);
}

std::string trayIconPng() {
  return std::string(reinterpret_cast<const char*>(win::trayIconBytes), win::trayIconBytesSize);
}

}  // namespace tw
