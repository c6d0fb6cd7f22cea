#include "platform/linux/x11_props.h"

#include <X11/Xatom.h>

namespace tw::linux_shell {

Atom atom(Display* dpy, const char* name) { return XInternAtom(dpy, name, False); }

std::vector<long> longsProp(Display* dpy, ::Window w, const char* property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<long> out;
  if (XGetWindowProperty(dpy, w, atom(dpy, property), 0, 4096, False, type, &actualType, &format, &count, &after,
                         &data) == Success &&
      data) {
    // Format 32 arrives as an array of C longs whatever the long's size.
    if (format == 32) {
      auto* items = reinterpret_cast<long*>(data);
      out.assign(items, items + count);
    }
    XFree(data);
  }
  return out;
}

std::string textProp(Display* dpy, ::Window w, const char* property) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, atom(dpy, property), 0, 4096, False, AnyPropertyType, &actualType, &format, &count,
                         &after, &data) == Success &&
      data) {
    if (format == 8) out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return out;
}

}  // namespace tw::linux_shell
