#pragma once
// The docking state of one bar window. Placement grows around it; here is
// what the settings store needs already: releasing the reservation.
#include <atomic>
#include <mutex>

#include "platform/desktop_os.h"

namespace tw {

class Edge {
 public:
  explicit Edge(DesktopOS* os = nullptr) : os_(os) {}

  NativeHandle hwnd = 0;  // zero until the window exists
  bool reserved = false;  // registered as a screen-edge reservation
  bool plain = false;     // turned into a plain pop-up (once)
  Rect last;              // where the window was last put, in pixels
  int64_t target = 0;     // 1..n picks the n-th monitor; 0 or above n the primary

  // Removes the reservation when there is one.
  void release();

 private:
  DesktopOS* os_;
};

}  // namespace tw
