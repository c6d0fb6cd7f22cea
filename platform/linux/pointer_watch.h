#pragma once
// Tells a watcher when the pointer may have moved or a button may have
// changed, from the raw input events of the X server (XInput 2.1 and later)
// on a connection of its own: a poll of the pointer can then sleep while
// nobody touches the mouse, instead of asking the server over and over.
#include <X11/Xlib.h>

#include <chrono>
#include <stop_token>

namespace tw::linux_shell {

class PointerWatch {
 public:
  PointerWatch();
  ~PointerWatch();
  PointerWatch(const PointerWatch&) = delete;
  PointerWatch& operator=(const PointerWatch&) = delete;

  // The server sends raw input events: await can tell.
  bool usable() const { return dpy_ != nullptr; }

  // Returns true once pointer input arrived since the previous call (at once
  // when some arrived meanwhile), or when longest has passed without any;
  // false when stop was requested. Unusable, it returns at once. One thread
  // calls it.
  bool await(std::chrono::milliseconds longest, std::stop_token stop);

 private:
  // Reads every event that came; whether pointer input was among them.
  bool drain();

  Display* dpy_ = nullptr;
  int opcode_ = 0;  // of the input extension, which the raw events carry
  int wake_ = -1;   // an eventfd, written when stop is requested
};

}  // namespace tw::linux_shell
