#pragma once
// The docking state of one bar window and the monitor geometry it works on:
// find the window's monitor, place the window at a screen edge (reserving its
// strip or not) or at a free height, release the reservation, test where the
// mouse is, detect a full-screen program and compute where the card goes.
// Everything is in physical pixels of the virtual screen; heights given in
// device-independent pixels are scaled by the monitor's DPI.
//
// The scalar fields are atomics and `last` sits behind a small lock, because
// the UI thread and the watcher tasks both read them. No lock is held across
// a call into the operating system: on some platforms those calls wait for the
// UI thread, which may itself be waiting to place this very edge.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_os.h"

namespace tw {

// Where the symbol card goes, in physical pixels.
struct CardSpot {
  int32_t left = 0, top = 0, width = 0, height = 0;
  bool operator==(const CardSpot&) const = default;
};

class Edge {
 public:
  explicit Edge(DesktopOS* os = nullptr) : os_(os) {}
  Edge(const Edge&) = delete;
  Edge& operator=(const Edge&) = delete;

  std::atomic<NativeHandle> hwnd{0};  // zero until the window exists
  std::atomic<bool> reserved{false};  // registered as a screen-edge reservation
  std::atomic<bool> plain{false};     // turned into a plain pop-up (once)
  std::atomic<int64_t> target{0};     // 1..n picks the n-th monitor; 0 or above n the primary

  // Where the window was last put, in pixels.
  Rect last() const;

  // Every monitor, in enumeration order, freshly asked for.
  std::vector<MonitorInfo> screens() const;
  // The edge's monitor: the target, else the primary, else the first; an
  // all-zero record (dpi 0) when there is no monitor at all.
  MonitorInfo screen() const;
  // The DPI scale of the edge's monitor (its DPI / 96), else the window's, else 1.
  double scale() const;

  // Turns the window into a plain pop-up, once.
  void plainPopup();
  // Removes the reservation when there is one.
  void release();
  // Places and shows the window: position "top", "bottom" or "free"; height
  // in device-independent pixels; freeY the free top as a fraction of the
  // monitor's height.
  void place(const std::string& position, bool reserve, int height, double freeY);
  // Moves the window's top to y, keeping its left edge and size.
  void moveY(int32_t y);

  // The cursor touches the monitor's top rows (or bottom rows) over its width.
  bool atEdge(bool bottom) const;
  // The cursor is over the bar, with 6 pixels of slack above and below.
  bool overBar() const;
  // The cursor is inside the bar, within width (device-independent) pixels of
  // its left end when left, else of its right end.
  bool inTools(int width, bool left) const;
  // The same for the cursor at p.
  bool inTools(Point p, int width, bool left) const;
  // Another program's foreground window covers the edge's whole monitor.
  bool fullScreenApp(int64_t ownPid) const;
  // The card of w × h (device-independent) for a click at x (device-independent,
  // from the bar's left end): centred on the click, 8 pixels inside the bar's
  // ends, 6 pixels above or below the bar.
  CardSpot cardSpot(int x, int w, int h, bool above) const;

 private:
  double scaleOf(const MonitorInfo& m) const;
  void setLast(const Rect& r);

  DesktopOS* os_;
  mutable std::mutex lastM_;
  Rect last_;
};

}  // namespace tw
