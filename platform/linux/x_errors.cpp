#include "platform/linux/x_errors.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tw::linux_shell {
namespace {

std::mutex gM;
std::vector<Display*> gDropped;
XErrorHandler gPrevious = nullptr;
bool gInstalled = false;

int onXError(Display* dpy, XErrorEvent* ev) {
  XErrorHandler next = nullptr;
  {
    // Xlib calls handlers without the display's lock, so taking ours is safe.
    std::lock_guard lock(gM);
    if (std::find(gDropped.begin(), gDropped.end(), dpy) != gDropped.end()) return 0;
    next = gPrevious;
  }
  return next ? next(dpy, ev) : 0;
}

}  // namespace

void dropErrorsOf(Display* dpy) {
  std::lock_guard lock(gM);
  if (!gInstalled) {
    XErrorHandler before = XSetErrorHandler(onXError);
    gPrevious = before == onXError ? nullptr : before;
    gInstalled = true;
  }
  if (std::find(gDropped.begin(), gDropped.end(), dpy) == gDropped.end()) gDropped.push_back(dpy);
}

void stopDroppingErrorsOf(Display* dpy) {
  std::lock_guard lock(gM);
  gDropped.erase(std::remove(gDropped.begin(), gDropped.end(), dpy), gDropped.end());
}

}  // namespace tw::linux_shell
