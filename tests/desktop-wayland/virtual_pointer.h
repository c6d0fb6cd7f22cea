#pragma once
// A pointer device for a headless compositor that has none: a virtual
// pointer (zwlr_virtual_pointer_v1) on a connection of its own. While it
// lives the seat has a pointer, so `swaymsg seat … cursor` moves and clicks
// it and clients are told, as with a mouse.
struct wl_display;
struct wl_proxy;

namespace tw::test {

class VirtualPointer {
 public:
  VirtualPointer();
  ~VirtualPointer();
  VirtualPointer(const VirtualPointer&) = delete;
  VirtualPointer& operator=(const VirtualPointer&) = delete;
  bool made() const { return pointer_ != nullptr; }
  // A click of the left button where the pointer is, as the device sends it.
  void click();

 private:
  wl_display* display_ = nullptr;
  wl_proxy* manager_ = nullptr;
  wl_proxy* pointer_ = nullptr;
};

}  // namespace tw::test
