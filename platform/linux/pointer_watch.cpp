#include "platform/linux/pointer_watch.h"

#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "platform/linux/x_errors.h"

namespace tw::linux_shell {

PointerWatch::PointerWatch() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return;
  int event = 0, error = 0;
  // Raw events reach every client that asks for them from 2.1 on, grabs or
  // not; touches have raw events of their own from 2.2 on.
  int major = 2, minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode_, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
    XCloseDisplay(dpy);
    return;
  }
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) {
    XCloseDisplay(dpy);
    return;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawMotion);
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  if (minor >= 2) {
    XISetMask(bits, XI_RawTouchBegin);
    XISetMask(bits, XI_RawTouchUpdate);
    XISetMask(bits, XI_RawTouchEnd);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
  XFlush(dpy);
  dropErrorsOf(dpy);
  dpy_ = dpy;
}

PointerWatch::~PointerWatch() {
  if (dpy_) {
    stopDroppingErrorsOf(dpy_);
    XCloseDisplay(dpy_);
  }
  if (wake_ >= 0) ::close(wake_);
}

bool PointerWatch::drain() {
  bool input = false;
  while (XPending(dpy_) > 0) {
    XEvent e;
    XNextEvent(dpy_, &e);
    if (e.xcookie.type == GenericEvent && e.xcookie.extension == opcode_) input = true;
  }
  return input;
}

bool PointerWatch::await(std::chrono::milliseconds longest, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (!dpy_ || drain()) return true;
  std::stop_callback onStop(stop, [this] {
    uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
  });
  auto until = std::chrono::steady_clock::now() + longest;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return !stop.stop_requested();
    pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {wake_, POLLIN, 0}};
    ::poll(fds, 2, static_cast<int>(left.count()) + 1);
    if (stop.stop_requested()) return false;
    if (drain()) return true;
  }
}

}  // namespace tw::linux_shell
