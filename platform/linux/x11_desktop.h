#pragma once
// The DesktopOS on X11: XRandR monitors (logical ones included), work areas
// from the struts of dock windows, the screen-edge reservation as a dock
// window with _NET_WM_STRUT_PARTIAL, the pointer, the active window, and
// processes. Queries use a connection of their own, so watcher threads can
// ask without touching the UI thread; changes to our own windows go through
// GTK on the UI thread.
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>

#include "platform/linux/linux_desktop.h"

namespace tw::linux_shell {

class LinuxShell;
class PointerWatch;

class X11Desktop final : public LinuxDesktop {
 public:
  explicit X11Desktop(LinuxShell& shell);
  ~X11Desktop() override;
  bool connected() const { return dpy_ != nullptr; }

  std::vector<MonitorInfo> monitors() override;
  unsigned windowDpi(NativeHandle w) override;
  void reserveNew(NativeHandle w) override;
  void reserveRemove(NativeHandle w) override;
  Rect reserveQuery(NativeHandle w, ScreenEdge edge, Rect proposed) override;
  Rect reserveSet(NativeHandle w, ScreenEdge edge, Rect strip) override;
  void makePlainPopup(NativeHandle w) override;
  void placeTopmost(NativeHandle w, Rect r, bool keepSize) override;
  Point cursor() override;
  bool leftButtonDown() override;
  Pointer pointer() override;
  bool awaitPointer(std::chrono::milliseconds longest, std::stop_token stop) override;
  std::optional<ForegroundWindow> foreground() override;
  std::vector<TopWindow> topWindows() override;
  void activateWindow(NativeHandle w) override;

  unsigned dpiAt(const Rect& r) override;

 private:
  // One strip reserved by a window: which edge of the screen, how deep from
  // it, and the span along it (inclusive, as the property gives it).
  struct Strut {
    ::Window window = 0;
    long left = 0, right = 0, top = 0, bottom = 0;
    long leftStart = 0, leftEnd = 0, rightStart = 0, rightEnd = 0;
    long topStart = 0, topEnd = 0, bottomStart = 0, bottomEnd = 0;
  };
  // Caller holds m_.
  std::vector<MonitorInfo> monitorsLocked();
  std::vector<Strut> strutsLocked(::Window except);
  Rect workAreaLocked(const Rect& monitor, const std::vector<Strut>& struts);
  unsigned xftDpiLocked();
  ::Window activeWindowLocked();
  // Reads the events that arrived; true when one may change the monitors.
  bool takeEventsLocked();
  std::vector<::Window> clientListLocked(const char* property);

  LinuxShell& shell_;
  std::mutex m_;
  Display* dpy_ = nullptr;
  ::Window root_ = 0;
  bool xrandr_ = false;
  int rrEventBase_ = 0;
  // The monitor list with work areas, kept between changes.
  static constexpr std::chrono::seconds kMonitorsMaxAge{3};
  std::vector<MonitorInfo> cached_;
  std::chrono::steady_clock::time_point cachedAt_{};
  std::atomic<bool> stale_{true};
  std::set<::Window> watched_;  // windows whose changes this connection hears
  Atom stripAtoms_[4] = {};
  std::mutex docksM_;
  std::set<NativeHandle> docks_;  // our windows made docks

  // Made by the first awaitPointer, on the thread that waits.
  std::once_flag pointerWatchMade_;
  std::unique_ptr<PointerWatch> pointerWatch_;
};

}  // namespace tw::linux_shell
