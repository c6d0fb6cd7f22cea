#include "platform/linux/wayland_desktop.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include <algorithm>
#include <climits>

#include "platform/linux/linux_shell.h"

namespace tw::linux_shell {
namespace {

long overlap(long a0, long a1, long b0, long b1) { return std::max(0L, std::min(a1, b1) - std::max(a0, b0)); }

long area(const Rect& a, const Rect& b) { return overlap(a.L, a.R, b.L, b.R) * overlap(a.T, a.B, b.T, b.B); }

// Where the pointer is reported while it is over none of our surfaces: on no
// monitor, so it is over no bar, at no edge and in no tool area.
constexpr Point kNowhere{INT32_MIN / 2, INT32_MIN / 2};

template <typename T>
const T* mostOf(const std::vector<T>& all, const Rect& r, const Rect T::*rectOf) {
  const T* best = nullptr;
  long bestArea = -1;
  for (const T& m : all)
    if (long a = area(r, m.*rectOf); a > bestArea) best = &m, bestArea = a;
  return best;
}

// A layer surface's anchors, margins and zone take effect at the surface's
// next commit, which GTK makes only when it draws a new frame; a web view
// that draws nothing new (or no child yet) would leave them pending for good.
void commitLayer(GtkWindow* gw) {
  GdkWindow* gdkw = gtk_widget_get_window(GTK_WIDGET(gw));
  if (!gdkw || !gtk_widget_get_mapped(GTK_WIDGET(gw))) return;  // mapping commits them
  if (wl_surface* surface = gdk_wayland_window_get_wl_surface(gdkw)) wl_surface_commit(surface);
}

}  // namespace

WaylandDesktop::WaylandDesktop(LinuxShell& shell) : shell_(shell) {
  shell_.runOnUi([this] { watchMonitors(); });
}

WaylandDesktop::~WaylandDesktop() {
  if (shell_.desktop() == this) shell_.setDesktop(nullptr);
  shell_.runOnUi([this] {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    if (addedHandler_) g_signal_handler_disconnect(display, addedHandler_);
    if (removedHandler_) g_signal_handler_disconnect(display, removedHandler_);
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
      g_signal_handlers_disconnect_by_data(gdk_display_get_monitor(display, i), this);
  });
}

// ---- monitors ----

void WaylandDesktop::onMonitorsChanged(void* self) {
  auto* d = static_cast<WaylandDesktop*>(self);
  std::lock_guard lock(d->m_);
  d->stale_ = true;
}

void WaylandDesktop::watchMonitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  // Outputs come and go (a monitor plugged in, a compositor's virtual output);
  // each one's size and scale may change too.
  if (!addedHandler_) {
    addedHandler_ = g_signal_connect_swapped(display, "monitor-added", G_CALLBACK(+[](WaylandDesktop* self) {
                                               onMonitorsChanged(self);
                                             }),
                                             this);
    removedHandler_ = g_signal_connect_swapped(display, "monitor-removed", G_CALLBACK(+[](WaylandDesktop* self) {
                                                 onMonitorsChanged(self);
                                               }),
                                               this);
  }
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    if (g_object_get_data(G_OBJECT(m), "tickwell-watched")) continue;
    g_object_set_data(G_OBJECT(m), "tickwell-watched", this);
    for (const char* what : {"notify::geometry", "notify::scale-factor", "notify::workarea"})
      g_signal_connect_swapped(m, what, G_CALLBACK(+[](WaylandDesktop* self) { onMonitorsChanged(self); }), this);
  }
}

std::vector<WaylandDesktop::Output> WaylandDesktop::outputsNow() {
  watchMonitors();
  std::vector<Output> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    Output o;
    o.monitor = gdk_display_get_monitor(display, i);
    GdkRectangle g;
    gdk_monitor_get_geometry(o.monitor, &g);
    o.scale = std::max(1, gdk_monitor_get_scale_factor(o.monitor));
    o.logicalX = g.x, o.logicalY = g.y;
    // Physical pixels: the logical layout times the output's scale.
    o.info.monitor = Rect{g.x * o.scale, g.y * o.scale, (g.x + g.width) * o.scale, (g.y + g.height) * o.scale};
    o.info.work = o.info.monitor;
    o.info.dpi = 96u * static_cast<unsigned>(o.scale);
    // A Wayland session has no primary output; GDK may name none, and then
    // the first one counts as it.
    o.info.primary = primary ? o.monitor == primary : i == 0;
    const char* model = gdk_monitor_get_model(o.monitor);
    o.info.name = model ? model : "output " + std::to_string(i + 1);
    out.push_back(o);
  }
  return out;
}

Rect WaylandDesktop::workArea(const Rect& m, NativeHandle except) {
  // Only our own strips are known: other programs' panels are left out by
  // the compositor itself, which stacks every exclusive zone at an edge.
  Rect w = m;
  for (const auto& [h, s] : strips_) {
    if (h == except || overlap(s.rect.L, s.rect.R, m.L, m.R) == 0 || overlap(s.rect.T, s.rect.B, m.T, m.B) == 0)
      continue;
    if (s.edge == ScreenEdge::Top)
      w.T = std::max(w.T, std::min(s.rect.B, m.B));
    else
      w.B = std::min(w.B, std::max(s.rect.T, m.T));
  }
  if (w.B < w.T) w.B = w.T;
  return w;
}

std::vector<MonitorInfo> WaylandDesktop::monitors() {
  bool refresh;
  {
    std::lock_guard lock(m_);
    refresh = stale_;
  }
  if (refresh) {
    std::vector<MonitorInfo> fresh;
    shell_.runOnUi([&] {
      for (auto& o : outputsNow()) fresh.push_back(o.info);
    });
    std::lock_guard lock(m_);
    cached_ = std::move(fresh);
    stale_ = false;
  }
  std::lock_guard lock(m_);
  std::vector<MonitorInfo> out = cached_;
  for (auto& m : out) m.work = workArea(m.monitor, 0);
  return out;
}

unsigned WaylandDesktop::dpiAt(const Rect& r) {
  auto mons = monitors();
  const MonitorInfo* m = mostOf(mons, r, &MonitorInfo::monitor);
  return m ? m->dpi : 96;
}

unsigned WaylandDesktop::windowDpi(NativeHandle w) {
  Rect r;
  bool known = false;
  shell_.runOnUi([&] {
    if (LinuxWindow* lw = shell_.windowByHandle(w)) r = lw->physicalRect(), known = true;
  });
  return known ? dpiAt(r) : 0;
}

// ---- the reservation: an exclusive zone ----

void WaylandDesktop::reserveNew(NativeHandle w) {
  std::lock_guard lock(m_);
  reserving_[w] = true;
}

void WaylandDesktop::reserveRemove(NativeHandle w) {
  {
    std::lock_guard lock(m_);
    reserving_.erase(w);
    strips_.erase(w);
  }
  shell_.runOnUi([this, w] {
    LinuxWindow* lw = shell_.windowByHandle(w);
    if (lw && !lw->closed() && gtk_layer_is_layer_window(lw->gtkWindow()))
    {
      gtk_layer_set_exclusive_zone(lw->gtkWindow(), -1);
      commitLayer(lw->gtkWindow());
    }
  });
}

Rect WaylandDesktop::reserveQuery(NativeHandle w, ScreenEdge edge, Rect proposed) {
  auto mons = monitors();
  const MonitorInfo* mon = mostOf(mons, proposed, &MonitorInfo::monitor);
  if (!mon) return proposed;
  Rect free;
  {
    std::lock_guard lock(m_);
    free = workArea(mon->monitor, w);
  }
  int32_t h = proposed.height();
  if (edge == ScreenEdge::Top) {
    if (proposed.T < free.T) proposed.T = free.T, proposed.B = free.T + h;
  } else {
    if (proposed.B > free.B) proposed.B = free.B, proposed.T = free.B - h;
  }
  return proposed;
}

Rect WaylandDesktop::reserveSet(NativeHandle w, ScreenEdge edge, Rect strip) {
  {
    std::lock_guard lock(m_);
    reserving_[w] = true;
    strips_[w] = Strip{edge, strip};
  }
  placeTopmost(w, strip, false);
  return strip;
}

void WaylandDesktop::makePlainPopup(NativeHandle) {
  // Layer surfaces have no frame, caption or menu to begin with.
}

void WaylandDesktop::placeTopmost(NativeHandle w, Rect r, bool keepSize) {
  shell_.runOnUi([this, w, r, keepSize] {
    LinuxWindow* lw = shell_.windowByHandle(w);
    if (!lw || lw->closed()) return;
    Rect to = r;
    if (keepSize) {
      Rect was = lw->physicalRect();
      to.R = to.L + was.width();
      to.B = to.T + was.height();
    }
    place(*lw, to);
  });
}

void WaylandDesktop::place(LinuxWindow& lw, Rect r) {
  GtkWindow* gw = lw.gtkWindow();
  if (!gtk_layer_is_layer_window(gw)) return;  // an ordinary window: the compositor places it
  auto outputs = outputsNow();
  const Output* out = nullptr;
  long best = -1;
  for (const Output& o : outputs)
    if (long a = area(r, o.info.monitor); a > best) best = a, out = &o;
  if (!out) return;
  const Rect& M = out->info.monitor;
  const int s = out->scale;
  std::optional<Strip> strip;
  {
    std::lock_guard lock(m_);
    if (auto it = strips_.find(lw.handle()); it != strips_.end() && reserving_.count(lw.handle()))
      strip = it->second;
  }

  gtk_layer_set_monitor(gw, out->monitor);
  // Across the whole monitor: anchored to both sides. Narrower: from the left.
  bool fullWidth = r.L <= M.L && r.R >= M.R;
  gtk_layer_set_anchor(gw, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  gtk_layer_set_anchor(gw, GTK_LAYER_SHELL_EDGE_RIGHT, fullWidth);
  gtk_layer_set_margin(gw, GTK_LAYER_SHELL_EDGE_LEFT, fullWidth ? 0 : (r.L - M.L) / s);
  gtk_layer_set_margin(gw, GTK_LAYER_SHELL_EDGE_RIGHT, 0);

  // Held by the nearer edge, at a margin from it.
  bool bottom = strip ? strip->edge == ScreenEdge::Bottom : (M.B - r.B) < (r.T - M.T);
  gtk_layer_set_anchor(gw, GTK_LAYER_SHELL_EDGE_TOP, !bottom);
  gtk_layer_set_anchor(gw, GTK_LAYER_SHELL_EDGE_BOTTOM, bottom);
  int margin = bottom ? (M.B - r.B) / s : (r.T - M.T) / s;
  if (strip) {
    // A reserving surface sits at its edge, after the exclusive zones
    // already there (the compositor stacks them): its margin is what our
    // own strips at that edge took, which the compositor counts already.
    margin = 0;
    gtk_layer_set_exclusive_zone(gw, std::max(1, r.height() / s));
  } else {
    // Not reserving: placed from the monitor's edge, over whatever is there.
    gtk_layer_set_exclusive_zone(gw, -1);
  }
  gtk_layer_set_margin(gw, GTK_LAYER_SHELL_EDGE_TOP, bottom ? 0 : margin);
  gtk_layer_set_margin(gw, GTK_LAYER_SHELL_EDGE_BOTTOM, bottom ? margin : 0);

  int width = std::max(1, (fullWidth ? M.width() : r.width()) / s);
  int height = std::max(1, r.height() / s);
  gtk_widget_set_size_request(GTK_WIDGET(gw), fullWidth ? 1 : width, height);
  gtk_window_resize(gw, width, height);
  Rect placed = r;
  if (fullWidth) placed.L = M.L, placed.R = M.R;
  lw.setPlaced(placed);
  if (!gtk_widget_get_visible(GTK_WIDGET(gw)))
    lw.showQuietly();
  else
    commitLayer(gw);
}

// ---- pointer, windows ----

void WaylandDesktop::pointerSeen(Point at, bool inside, bool leftDown) {
  std::lock_guard lock(m_);
  pointerAt_ = at;
  pointerInside_ = inside;
  leftDown_ = inside && leftDown;
}

DesktopOS::Pointer WaylandDesktop::pointer() {
  std::lock_guard lock(m_);
  return Pointer{pointerInside_ ? pointerAt_ : kNowhere, leftDown_};
}

Point WaylandDesktop::cursor() { return pointer().at; }

bool WaylandDesktop::leftButtonDown() { return pointer().leftDown; }

std::optional<ForegroundWindow> WaylandDesktop::foreground() {
  // Which window has the focus, and how big it is, is the compositor's to
  // know: a Wayland client is told only about its own surfaces.
  return std::nullopt;
}

std::vector<TopWindow> WaylandDesktop::topWindows() {
  // Other programs' windows are not shown to a Wayland client.
  return {};
}

void WaylandDesktop::activateWindow(NativeHandle w) {
  shell_.runOnUi([this, w] {
    if (LinuxWindow* lw = shell_.windowByHandle(w); lw && !lw->closed()) gtk_window_present(lw->gtkWindow());
  });
}

}  // namespace tw::linux_shell
