#pragma once
// Reading window properties on an Xlib connection.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace tw::linux_shell {

Atom atom(Display* dpy, const char* name);
// A property of 32-bit items (CARDINAL, WINDOW, ATOM) as longs; empty when absent.
std::vector<long> longsProp(Display* dpy, ::Window w, const char* property, Atom type = AnyPropertyType);
// A text property (UTF8_STRING or STRING), bytes as stored; nulls kept.
std::string textProp(Display* dpy, ::Window w, const char* property);

}  // namespace tw::linux_shell
