#pragma once
// The operating system beneath the shell: monitors, the screen-edge
// reservation, window placement, cursor, the foreground window, processes,
// and the credential store. Coordinates are physical pixels of the virtual
// screen.
#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/result.h"
#include "platform/shell.h"

namespace tw {

struct MonitorInfo {
  Rect monitor;  // the whole monitor
  Rect work;     // less the taskbar, panels and other reserved strips
  bool primary = false;
  unsigned dpi = 96;  // effective DPI (x); 0 when unknown
  std::string name;
};

enum class ScreenEdge { Top = 1, Bottom = 3 };

struct ForegroundWindow {
  NativeHandle handle = 0;
  int64_t pid = 0;
  std::string className;
  Rect rect;
};

struct TopWindow {
  NativeHandle handle = 0;
  int64_t pid = 0;
  std::string className;
  std::string title;
  NativeHandle owner = 0;
  // Shown by the system as a window of its own: on screen, minimised or on
  // another workspace; false for a window that is hidden (withdrawn).
  bool visible = false;
};

class DesktopOS {
 public:
  virtual ~DesktopOS() = default;

  // Every monitor, in enumeration order.
  virtual std::vector<MonitorInfo> monitors() = 0;
  // The window's own DPI; 0 when unknown.
  virtual unsigned windowDpi(NativeHandle w) = 0;

  // Screen-edge reservation (an application bar / a dock window's strut).
  virtual void reserveNew(NativeHandle w) = 0;
  virtual void reserveRemove(NativeHandle w) = 0;
  // Moves the proposed strip clear of other reserved strips at that edge.
  virtual Rect reserveQuery(NativeHandle w, ScreenEdge edge, Rect proposed) = 0;
  // Reserves the strip; returns the rectangle the system leaves.
  virtual Rect reserveSet(NativeHandle w, ScreenEdge edge, Rect strip) = 0;

  // Turns a window into a plain pop-up (no caption, frame or system menu).
  virtual void makePlainPopup(NativeHandle w) = 0;
  // Puts the window topmost at r without activating it; keepSize ignores r's size.
  virtual void placeTopmost(NativeHandle w, Rect r, bool keepSize) = 0;

  virtual Point cursor() = 0;
  virtual bool leftButtonDown() = 0;
  // Both at one instant, in one question to the system where it can.
  struct Pointer {
    Point at;
    bool leftDown = false;
  };
  virtual Pointer pointer() { return {cursor(), leftButtonDown()}; }
  // Waits while nobody touches the pointer: returns true once it may have
  // moved or a button may have changed since the previous call (at once when
  // that happened meanwhile), or after longest; false when stop is requested.
  // A system that cannot tell returns at once. One thread calls it.
  virtual bool awaitPointer(std::chrono::milliseconds longest, std::stop_token stop) {
    (void)longest;
    return !stop.stop_requested();
  }

  virtual std::optional<ForegroundWindow> foreground() = 0;
  // Top-level windows of every program, front to back.
  virtual std::vector<TopWindow> topWindows() = 0;
  // Restores a minimised window and brings it to the front with the focus.
  virtual void activateWindow(NativeHandle w) = 0;
  virtual std::string processImagePath(int64_t pid) = 0;
  virtual int64_t ownPid() = 0;
  virtual Result<void> startProgram(const std::string& path, const std::vector<std::string>& args) = 0;

  // Secrets by target ("Tickwell/...").
  virtual Result<void> credWrite(const std::string& target, const std::string& secret) = 0;
  virtual std::optional<std::string> credRead(const std::string& target) = 0;
  virtual Result<void> credDelete(const std::string& target) = 0;
};

}  // namespace tw
