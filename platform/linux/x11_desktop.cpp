#include "platform/linux/x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/linux_shell.h"
#include "platform/linux/pointer_watch.h"
#include "platform/linux/x11_props.h"
#include "platform/linux/x_errors.h"

namespace tw::linux_shell {
namespace {

long overlap(long a0, long a1, long b0, long b1) { return std::max(0L, std::min(a1, b1) - std::max(a0, b0)); }

long area(const Rect& a, const Rect& b) { return overlap(a.L, a.R, b.L, b.R) * overlap(a.T, a.B, b.T, b.B); }

// Monitors report their size in millimetres; placeholder sizes (an aspect
// ratio, or nothing) give absurd densities, which are not believed. Real
// densities are rounded to the scale steps desktops use (multiples of 24 DPI).
unsigned dpiFromSize(int pixels, int mm) {
  if (mm <= 0 || pixels <= 0) return 0;
  double dpi = pixels * 25.4 / mm;
  if (dpi < 72 || dpi > 300) return 0;
  unsigned stepped = static_cast<unsigned>(std::lround(dpi / 24.0)) * 24;
  return std::max(96u, stepped);
}

}  // namespace

X11Desktop::X11Desktop(LinuxShell& shell) : shell_(shell) {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) return;
  root_ = DefaultRootWindow(dpy_);
  dropErrorsOf(dpy_);
  int error = 0;
  xrandr_ = XRRQueryExtension(dpy_, &rrEventBase_, &error);
  // What can change the monitors or their work areas is heard on this
  // connection: monitors and screen size, windows coming and going, and the
  // root's own properties (the client list, the density resources).
  XSelectInput(dpy_, root_, PropertyChangeMask | SubstructureNotifyMask | StructureNotifyMask);
  if (xrandr_) XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  stripAtoms_[0] = XInternAtom(dpy_, "_NET_WM_STRUT_PARTIAL", False);
  stripAtoms_[1] = XInternAtom(dpy_, "_NET_WM_STRUT", False);
  stripAtoms_[2] = XInternAtom(dpy_, "_NET_CLIENT_LIST", False);
  stripAtoms_[3] = XInternAtom(dpy_, "RESOURCE_MANAGER", False);
}

X11Desktop::~X11Desktop() {
  // Whoever asked through this desktop holds it; once it goes, nobody does.
  if (shell_.desktop() == this) shell_.setDesktop(nullptr);
  if (!dpy_) return;
  stopDroppingErrorsOf(dpy_);
  XCloseDisplay(dpy_);
}

// ---- monitors and work areas ----

std::vector<X11Desktop::Strut> X11Desktop::strutsLocked(::Window except) {
  std::vector<::Window> windows = clientListLocked("_NET_CLIENT_LIST");
  // Docks that the window manager does not list are children of the root.
  ::Window rootRet = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy_, root_, &rootRet, &parent, &children, &n) && children) {
    windows.insert(windows.end(), children, children + n);
    XFree(children);
  }
  std::sort(windows.begin(), windows.end());
  windows.erase(std::unique(windows.begin(), windows.end()), windows.end());

  std::vector<Strut> out;
  for (::Window w : windows) {
    // Hear when this window's strip changes, or it goes.
    if (watched_.insert(w).second) XSelectInput(dpy_, w, PropertyChangeMask | StructureNotifyMask);
    if (w == except) continue;
    auto partial = longsProp(dpy_, w, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL);
    auto plain = partial.size() >= 12 ? std::vector<long>{} : longsProp(dpy_, w, "_NET_WM_STRUT", XA_CARDINAL);
    if (partial.size() < 12 && plain.size() < 4) continue;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy_, w, &attrs) || attrs.map_state != IsViewable) continue;
    Strut s;
    s.window = w;
    if (partial.size() >= 12) {
      s.left = partial[0], s.right = partial[1], s.top = partial[2], s.bottom = partial[3];
      s.leftStart = partial[4], s.leftEnd = partial[5], s.rightStart = partial[6], s.rightEnd = partial[7];
      s.topStart = partial[8], s.topEnd = partial[9], s.bottomStart = partial[10], s.bottomEnd = partial[11];
    } else {
      // The old form reserves along the whole screen edge.
      long big = 1L << 30;
      s.left = plain[0], s.right = plain[1], s.top = plain[2], s.bottom = plain[3];
      s.leftStart = s.rightStart = s.topStart = s.bottomStart = 0;
      s.leftEnd = s.rightEnd = s.topEnd = s.bottomEnd = big;
    }
    out.push_back(s);
  }
  return out;
}

Rect X11Desktop::workAreaLocked(const Rect& m, const std::vector<Strut>& struts) {
  long screenW = DisplayWidth(dpy_, DefaultScreen(dpy_));
  long screenH = DisplayHeight(dpy_, DefaultScreen(dpy_));
  Rect w = m;
  for (const Strut& s : struts) {
    // Each strip runs from a screen edge inwards; it cuts this monitor where
    // its span along the edge meets the monitor and it reaches into it.
    if (s.top > 0 && overlap(s.topStart, s.topEnd + 1, m.L, m.R) > 0 && s.top > m.T)
      w.T = std::max<int32_t>(w.T, static_cast<int32_t>(std::min<long>(s.top, m.B)));
    if (s.bottom > 0 && overlap(s.bottomStart, s.bottomEnd + 1, m.L, m.R) > 0 && screenH - s.bottom < m.B)
      w.B = std::min<int32_t>(w.B, static_cast<int32_t>(std::max<long>(screenH - s.bottom, m.T)));
    if (s.left > 0 && overlap(s.leftStart, s.leftEnd + 1, m.T, m.B) > 0 && s.left > m.L)
      w.L = std::max<int32_t>(w.L, static_cast<int32_t>(std::min<long>(s.left, m.R)));
    if (s.right > 0 && overlap(s.rightStart, s.rightEnd + 1, m.T, m.B) > 0 && screenW - s.right < m.R)
      w.R = std::min<int32_t>(w.R, static_cast<int32_t>(std::max<long>(screenW - s.right, m.L)));
  }
  if (w.B < w.T) w.B = w.T;
  if (w.R < w.L) w.R = w.L;
  return w;
}

unsigned X11Desktop::xftDpiLocked() {
  // Read the resources fresh: a settings daemon may change them while we run.
  std::string res = textProp(dpy_, root_, "RESOURCE_MANAGER");
  auto at = res.find("Xft.dpi:");
  if (at == std::string::npos) return 0;
  double dpi = std::atof(res.c_str() + at + 8);
  return dpi >= 48 && dpi <= 480 ? static_cast<unsigned>(std::lround(dpi)) : 0;
}

std::vector<MonitorInfo> X11Desktop::monitorsLocked() {
  std::vector<MonitorInfo> out;
  auto struts = strutsLocked(0);
  unsigned xft = xftDpiLocked();
  int n = 0;
  XRRMonitorInfo* mons = xrandr_ ? XRRGetMonitors(dpy_, root_, True, &n) : nullptr;
  for (int i = 0; i < n; ++i) {
    const XRRMonitorInfo& x = mons[i];
    MonitorInfo mi;
    mi.monitor = Rect{x.x, x.y, x.x + x.width, x.y + x.height};
    mi.work = workAreaLocked(mi.monitor, struts);
    mi.primary = x.primary;
    // The user's chosen density (Xft.dpi) first, as every other program on
    // the desktop scales by it; else the monitor's own size; else 96.
    unsigned dpi = xft ? xft : dpiFromSize(x.width, x.mwidth);
    mi.dpi = dpi ? dpi : 96;
    if (char* name = x.name ? XGetAtomName(dpy_, x.name) : nullptr) {
      mi.name = name;
      XFree(name);
    }
    out.push_back(mi);
  }
  if (mons) XRRFreeMonitors(mons);
  if (out.empty()) {
    MonitorInfo mi;
    int s = DefaultScreen(dpy_);
    mi.monitor = Rect{0, 0, DisplayWidth(dpy_, s), DisplayHeight(dpy_, s)};
    mi.work = workAreaLocked(mi.monitor, struts);
    mi.primary = true;
    unsigned dpi = xft ? xft : dpiFromSize(DisplayWidth(dpy_, s), DisplayWidthMM(dpy_, s));
    mi.dpi = dpi ? dpi : 96;
    mi.name = "screen";
    out.push_back(mi);
  }
  return out;
}

bool X11Desktop::takeEventsLocked() {
  bool changed = false;
  // XPending reads what has arrived without asking the server anything.
  while (XPending(dpy_) > 0) {
    XEvent ev;
    XNextEvent(dpy_, &ev);
    switch (ev.type) {
      case PropertyNotify:
        for (Atom a : stripAtoms_) changed |= ev.xproperty.atom == a;
        break;
      case DestroyNotify:
        watched_.erase(ev.xdestroywindow.window);
        changed = true;
        break;
      case MapNotify:
      case UnmapNotify:
      case CreateNotify:
      case ReparentNotify:
        changed = true;
        break;
      case ConfigureNotify:
        changed |= ev.xconfigure.window == root_;  // the screen's size
        break;
      default:
        changed |= xrandr_ && ev.type >= rrEventBase_ && ev.type <= rrEventBase_ + RRNotify;
        break;
    }
  }
  return changed;
}

std::vector<MonitorInfo> X11Desktop::monitors() {
  if (!dpy_) return {};
  std::lock_guard lock(m_);
  // The watchers ask many times a second; the answer changes rarely. It is
  // read again when an event says it may have changed, when we moved a strip
  // of our own, and at least every few seconds (a strip set on a window
  // before we were listening to it).
  auto now = std::chrono::steady_clock::now();
  bool changed = takeEventsLocked();
  if (changed || stale_.exchange(false) || now - cachedAt_ > kMonitorsMaxAge) {
    cached_ = monitorsLocked();
    cachedAt_ = now;
  }
  return cached_;
}

unsigned X11Desktop::dpiAt(const Rect& r) {
  auto mons = monitors();
  const MonitorInfo* best = nullptr;
  long bestArea = -1;
  for (auto& m : mons) {
    long a = area(r, m.monitor);
    if (a > bestArea || (a == bestArea && m.primary)) best = &m, bestArea = a;
  }
  return best ? best->dpi : 96;
}

unsigned X11Desktop::windowDpi(NativeHandle w) {
  if (!dpy_ || !w) return 0;
  Rect r;
  {
    std::lock_guard lock(m_);
    XWindowAttributes attrs;
    ::Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(dpy_, w, &attrs) || !XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child))
      return 0;
    r = Rect{x, y, x + attrs.width, y + attrs.height};
  }
  return dpiAt(r);
}

// ---- the reservation ----

void X11Desktop::reserveNew(NativeHandle w) {
  {
    std::lock_guard lock(docksM_);
    if (!docks_.insert(w).second) return;
  }
  shell_.runOnUi([this, w] {
    LinuxWindow* lw = shell_.windowByHandle(w);
    if (!lw || gtk_window_get_type_hint(lw->gtkWindow()) == GDK_WINDOW_TYPE_HINT_DOCK) return;
    // A window's type is read by the window manager when it is mapped.
    bool shown = gtk_widget_get_visible(GTK_WIDGET(lw->gtkWindow()));
    if (shown) gtk_widget_hide(GTK_WIDGET(lw->gtkWindow()));
    gtk_window_set_type_hint(lw->gtkWindow(), GDK_WINDOW_TYPE_HINT_DOCK);
    if (shown) lw->showQuietly();
  });
}

void X11Desktop::reserveRemove(NativeHandle w) {
  shell_.runOnUi([w] {
    GdkDisplay* gd = gdk_display_get_default();
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    gdk_x11_display_error_trap_push(gd);
    XDeleteProperty(d, w, atom(d, "_NET_WM_STRUT_PARTIAL"));
    XDeleteProperty(d, w, atom(d, "_NET_WM_STRUT"));
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(gd);
  });
  stale_ = true;
}

Rect X11Desktop::reserveQuery(NativeHandle w, ScreenEdge edge, Rect proposed) {
  if (!dpy_) return proposed;
  std::lock_guard lock(m_);
  auto mons = monitorsLocked();
  const MonitorInfo* mon = nullptr;
  long best = -1;
  for (auto& m : mons)
    if (long a = area(proposed, m.monitor); a > best) best = a, mon = &m;
  if (!mon) return proposed;
  // Only the other windows' strips count: ours is being moved.
  Rect free = workAreaLocked(mon->monitor, strutsLocked(static_cast<::Window>(w)));
  int32_t h = proposed.height();
  if (edge == ScreenEdge::Top) {
    if (proposed.T < free.T) proposed.T = free.T, proposed.B = free.T + h;
  } else {
    if (proposed.B > free.B) proposed.B = free.B, proposed.T = free.B - h;
  }
  return proposed;
}

Rect X11Desktop::reserveSet(NativeHandle w, ScreenEdge edge, Rect strip) {
  shell_.runOnUi([this, w, edge, strip] {
    GdkDisplay* gd = gdk_display_get_default();
    Display* d = GDK_DISPLAY_XDISPLAY(gd);
    long screenH = DisplayHeight(d, DefaultScreen(d));
    // Struts are measured from the edges of the whole screen.
    long s[12] = {0};
    if (edge == ScreenEdge::Top) {
      s[2] = strip.B;
      s[8] = strip.L, s[9] = strip.R - 1;
    } else {
      s[3] = screenH - strip.T;
      s[10] = strip.L, s[11] = strip.R - 1;
    }
    gdk_x11_display_error_trap_push(gd);
    XChangeProperty(d, w, atom(d, "_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(s), 12);
    XChangeProperty(d, w, atom(d, "_NET_WM_STRUT"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(s), 4);
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(gd);
    placeTopmost(w, strip, false);
  });
  stale_ = true;
  return strip;
}

void X11Desktop::makePlainPopup(NativeHandle w) {
  shell_.runOnUi([this, w] {
    if (LinuxWindow* lw = shell_.windowByHandle(w)) gtk_window_set_decorated(lw->gtkWindow(), FALSE);
  });
}

void X11Desktop::placeTopmost(NativeHandle w, Rect r, bool keepSize) {
  shell_.runOnUi([this, w, r, keepSize] {
    LinuxWindow* lw = shell_.windowByHandle(w);
    if (!lw || lw->closed()) return;
    GtkWindow* gw = lw->gtkWindow();
    // GTK counts in its own scale units (GDK_SCALE), X in pixels.
    int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(gw)));
    gtk_window_move(gw, r.L / scale, r.T / scale);
    if (!keepSize) gtk_window_resize(gw, std::max(1, r.width() / scale), std::max(1, r.height() / scale));
    gtk_window_set_keep_above(gw, TRUE);
    if (!gtk_widget_get_visible(GTK_WIDGET(gw))) lw->showQuietly();
    if (GdkWindow* gdkw = gtk_widget_get_window(GTK_WIDGET(gw))) gdk_window_raise(gdkw);
  });
}

// ---- pointer, windows and processes ----

Point X11Desktop::cursor() { return pointer().at; }

bool X11Desktop::leftButtonDown() { return pointer().leftDown; }

DesktopOS::Pointer X11Desktop::pointer() {
  if (!dpy_) return {};
  std::lock_guard lock(m_);
  ::Window rootRet = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  XQueryPointer(dpy_, root_, &rootRet, &child, &rx, &ry, &wx, &wy, &mask);
  return Pointer{Point{rx, ry}, (mask & Button1Mask) != 0};
}

bool X11Desktop::awaitPointer(std::chrono::milliseconds longest, std::stop_token stop) {
  std::call_once(pointerWatchMade_, [this] { pointerWatch_ = std::make_unique<PointerWatch>(); });
  return pointerWatch_->await(longest, stop);
}

std::vector<::Window> X11Desktop::clientListLocked(const char* property) {
  std::vector<::Window> out;
  for (long v : longsProp(dpy_, root_, property, XA_WINDOW)) out.push_back(static_cast<::Window>(v));
  return out;
}

::Window X11Desktop::activeWindowLocked() {
  auto v = longsProp(dpy_, root_, "_NET_ACTIVE_WINDOW", XA_WINDOW);
  return v.empty() ? 0 : static_cast<::Window>(v[0]);
}

namespace {

std::string classOf(Display* dpy, ::Window w) {
  // The desktop's own window is reported under the name the portable code
  // knows for the desktop, so it never counts as a full-screen program.
  auto types = longsProp(dpy, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  if (!types.empty() && static_cast<Atom>(types[0]) == atom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP")) return "Progman";
  XClassHint hint{};
  std::string out;
  if (XGetClassHint(dpy, w, &hint)) {
    if (hint.res_class) out = hint.res_class;
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
  }
  return out;
}

int64_t pidOf(Display* dpy, ::Window w) {
  auto v = longsProp(dpy, w, "_NET_WM_PID", XA_CARDINAL);
  return v.empty() ? 0 : v[0];
}

std::string titleOf(Display* dpy, ::Window w) {
  std::string t = textProp(dpy, w, "_NET_WM_NAME");
  return t.empty() ? textProp(dpy, w, "WM_NAME") : t;
}

}  // namespace

std::optional<ForegroundWindow> X11Desktop::foreground() {
  if (!dpy_) return std::nullopt;
  std::lock_guard lock(m_);
  ::Window w = activeWindowLocked();
  if (!w) return std::nullopt;
  XWindowAttributes attrs;
  ::Window child = 0;
  int x = 0, y = 0;
  if (!XGetWindowAttributes(dpy_, w, &attrs) || !XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child))
    return std::nullopt;
  ForegroundWindow fg;
  fg.handle = w;
  fg.pid = pidOf(dpy_, w);
  fg.className = classOf(dpy_, w);
  fg.rect = Rect{x, y, x + attrs.width, y + attrs.height};
  // The frame the window manager drew around it belongs to the window too.
  auto frame = longsProp(dpy_, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (frame.size() >= 4) {
    fg.rect.L -= frame[0], fg.rect.R += frame[1], fg.rect.T -= frame[2], fg.rect.B += frame[3];
  }
  return fg;
}

std::vector<TopWindow> X11Desktop::topWindows() {
  if (!dpy_) return {};
  std::lock_guard lock(m_);
  auto list = clientListLocked("_NET_CLIENT_LIST_STACKING");
  if (list.empty()) list = clientListLocked("_NET_CLIENT_LIST");
  std::reverse(list.begin(), list.end());  // topmost first
  std::vector<TopWindow> out;
  for (::Window w : list) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy_, w, &attrs)) continue;
    TopWindow t;
    t.handle = w;
    t.pid = pidOf(dpy_, w);
    t.className = classOf(dpy_, w);
    t.title = titleOf(dpy_, w);
    ::Window owner = 0;
    if (XGetTransientForHint(dpy_, w, &owner)) t.owner = owner;
    // A minimised window, or one on another workspace, is unmapped but still
    // shown by the window manager (normal or iconic state); a withdrawn one is not.
    auto state = longsProp(dpy_, w, "WM_STATE");
    t.visible = attrs.map_state == IsViewable || (!state.empty() && (state[0] == NormalState || state[0] == IconicState));
    out.push_back(t);
  }
  return out;
}

void X11Desktop::activateWindow(NativeHandle w) {
  if (!dpy_ || !w) return;
  std::lock_guard lock(m_);
  // The window manager restores a minimised window, switches to its
  // workspace, raises it and gives it the focus. The request says it comes
  // from a pager (source 2): the user asked for it, so focus-stealing
  // prevention has no reason to refuse it.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = static_cast<::Window>(w);
  ev.xclient.message_type = atom(dpy_, "_NET_ACTIVE_WINDOW");
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = 2;
  ev.xclient.data.l[1] = CurrentTime;
  ev.xclient.data.l[2] = 0;
  XSendEvent(dpy_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
  XFlush(dpy_);
}

}  // namespace tw::linux_shell
