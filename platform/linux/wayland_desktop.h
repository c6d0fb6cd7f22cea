#pragma once
// The DesktopOS on a Wayland compositor with layer surfaces: GDK's Wayland
// monitors, the bar windows as layer surfaces anchored to a monitor's edge
// (the reservation an exclusive zone), placed by their edge margins. A Wayland
// client sees nothing of other programs' windows, so the foreground window and
// the list of windows are unknown, and the pointer is known only while it is
// over one of our own surfaces.
#include <map>
#include <mutex>

#include "platform/linux/linux_desktop.h"

typedef struct _GdkMonitor GdkMonitor;

namespace tw::linux_shell {

class LinuxShell;
class LinuxWindow;

class WaylandDesktop final : public LinuxDesktop {
 public:
  explicit WaylandDesktop(LinuxShell& shell);
  ~WaylandDesktop() override;

  std::vector<MonitorInfo> monitors() override;
  unsigned windowDpi(NativeHandle w) override;
  unsigned dpiAt(const Rect& r) override;
  void reserveNew(NativeHandle w) override;
  void reserveRemove(NativeHandle w) override;
  Rect reserveQuery(NativeHandle w, ScreenEdge edge, Rect proposed) override;
  Rect reserveSet(NativeHandle w, ScreenEdge edge, Rect strip) override;
  void makePlainPopup(NativeHandle w) override;
  void placeTopmost(NativeHandle w, Rect r, bool keepSize) override;
  Point cursor() override;
  bool leftButtonDown() override;
  Pointer pointer() override;
  std::optional<ForegroundWindow> foreground() override;
  std::vector<TopWindow> topWindows() override;
  void activateWindow(NativeHandle w) override;

  // Where the pointer is, as one of our surfaces saw it (UI thread); inside
  // false once it left them all.
  void pointerSeen(Point at, bool inside, bool leftDown) override;

 private:
  // A strip one of our surfaces reserves: its edge and rectangle (physical).
  struct Strip {
    ScreenEdge edge = ScreenEdge::Top;
    Rect rect;
  };
  // One GDK monitor as the shell counts it (UI thread).
  struct Output {
    GdkMonitor* monitor = nullptr;
    MonitorInfo info;
    int scale = 1;
    int logicalX = 0, logicalY = 0;
  };
  std::vector<Output> outputsNow();  // UI thread
  void watchMonitors();              // UI thread
  static void onMonitorsChanged(void* self);
  Rect workArea(const Rect& monitor, NativeHandle except);  // caller holds m_
  void place(LinuxWindow& lw, Rect r);                      // UI thread

  LinuxShell& shell_;
  std::mutex m_;
  std::vector<MonitorInfo> cached_;
  bool stale_ = true;
  std::map<NativeHandle, Strip> strips_;     // reserved strips of our surfaces
  std::map<NativeHandle, bool> reserving_;   // surfaces that reserve (reserveNew..Remove)
  Point pointerAt_{-1, -1};
  bool pointerInside_ = false;
  bool leftDown_ = false;
  unsigned long addedHandler_ = 0, removedHandler_ = 0;
};

}  // namespace tw::linux_shell
