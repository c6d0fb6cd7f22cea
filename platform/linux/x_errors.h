#pragma once
// X errors on our own query connections (a window that vanished between
// listing and reading it) are expected and dropped; errors on any other
// connection go to the handler that was there before ours (GDK's). Xlib has
// one error handler per process, so ours is installed once, however many
// desktops come and go, and never hands an error back to itself.
#include <X11/Xlib.h>

namespace tw::linux_shell {

// From now on, errors on dpy are dropped.
void dropErrorsOf(Display* dpy);
// Before dpy is closed: its errors are no longer ours to drop.
void stopDroppingErrorsOf(Display* dpy);

}  // namespace tw::linux_shell
