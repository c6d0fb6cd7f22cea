#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/linux_shell.h"
#include "platform/linux/web_context.h"
#include "platform/linux/linux_desktop.h"
#include "platform/page_bridge.h"

namespace tw::linux_shell {
namespace {

// Bars are see-through strips that never take the keyboard by being shown.
bool quietWindow(const WindowOptions& o) { return o.transparent && o.frameless; }

// The windows the program places itself at the screen's edges (the bars) or
// next to them (the card): on Wayland, where a client cannot place its
// windows, these are layer surfaces.
bool placedWindow(const WindowOptions& o) { return o.onTop && o.frameless && !o.inTaskbar; }

bool onWayland() {
  GdkDisplay* d = gdk_display_get_default();
  return d && GDK_IS_WAYLAND_DISPLAY(d);
}

// Wayland windows have no id the system gives; ours are numbered.
NativeHandle nextWaylandHandle() {
  static std::atomic<NativeHandle> next{1};
  return next++;
}

}  // namespace

LinuxWindow::LinuxWindow(LinuxShell& shell, WindowOptions options) : shell_(shell), options_(std::move(options)) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gw = GTK_WINDOW(window_);
  gtk_window_set_title(gw, options_.title.c_str());
  gtk_window_set_role(gw, options_.name.c_str());  // lets tools find a window by its name
  gtk_window_set_default_size(gw, std::max(1, options_.width), std::max(1, options_.height));
  if (options_.minWidth > 0 || options_.minHeight > 0) {
    GdkGeometry g{};
    g.min_width = options_.minWidth;
    g.min_height = options_.minHeight;
    gtk_window_set_geometry_hints(gw, nullptr, &g, GDK_HINT_MIN_SIZE);
  }
  // A frameless window offers no handles to resize it anyway, and the program
  // itself must be able to size it; only framed windows are locked.
  if (!options_.resizable && !options_.frameless) gtk_window_set_resizable(gw, FALSE);
  if (options_.frameless) gtk_window_set_decorated(gw, FALSE);
  if (options_.onTop) gtk_window_set_keep_above(gw, TRUE);
  if (!options_.inTaskbar) {
    gtk_window_set_skip_taskbar_hint(gw, TRUE);
    gtk_window_set_skip_pager_hint(gw, TRUE);
  }
  if (quietWindow(options_)) {
    gtk_window_set_focus_on_map(gw, FALSE);
    // A bar is what the desktop calls a dock: above other windows, without a
    // frame or a taskbar entry, never focused by being shown. Being one from
    // the start also means reserving its strip later needs no re-mapping.
    if (options_.onTop && !options_.inTaskbar) gtk_window_set_type_hint(gw, GDK_WINDOW_TYPE_HINT_DOCK);
  }
  if (options_.transparent) {
    // An RGBA visual lets the page's transparent background show the desktop
    // (with a compositing manager).
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, rgba);
      gtk_widget_set_app_paintable(window_, TRUE);
    }
  }

  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(onFocusOut), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* w = static_cast<LinuxWindow*>(self);
                     w->closed_ = true;
                     w->shell_.closeWindow(w);
                   }),
                   this);

  if (onWayland()) {
    xid_ = nextWaylandHandle();
    if (placedWindow(options_) && gtk_layer_is_supported()) {
      // Must be a layer surface before it is realised. The bars sit on the
      // top layer, below full-screen windows; the card above everything.
      gtk_layer_init_for_window(gw);
      gtk_layer_set_namespace(gw, "tickwell");
      gtk_layer_set_layer(gw, quietWindow(options_) ? GTK_LAYER_SHELL_LAYER_TOP : GTK_LAYER_SHELL_LAYER_OVERLAY);
      // The bars never take the keyboard; the card takes it when clicked
      // (its Escape), and losing it again closes the card.
      gtk_layer_set_keyboard_mode(gw, quietWindow(options_) ? GTK_LAYER_SHELL_KEYBOARD_MODE_NONE
                                                            : GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
      gtk_layer_set_exclusive_zone(gw, -1);
      // A layer window without a size request shows its web view blank.
      gtk_widget_set_size_request(window_, 1, std::max(1, options_.height));
      layer_ = true;
    }
  }

  // Realised now, so the window has its X id before it is ever shown.
  gtk_widget_realize(window_);
  GdkWindow* gdkw = gtk_widget_get_window(window_);
  if (gdkw && GDK_IS_X11_WINDOW(gdkw)) {
    xid_ = gdk_x11_window_get_xid(gdkw);
    if (options_.darkTheme) gdk_x11_window_set_theme_variant(gdkw, const_cast<char*>("dark"));
  }
  // The pop-ups a web view opens itself (drop-down lists, date pickers) are
  // GTK widgets that follow the program's theme, not the page's colours: a
  // dark window asks for the theme's dark variant. Every window of the
  // program that shows such controls is dark.
  if (options_.darkTheme)
    if (GtkSettings* gtk = gtk_settings_get_default())
      g_object_set(gtk, "gtk-application-prefer-dark-theme", TRUE, nullptr);
}

LinuxWindow::~LinuxWindow() = default;

void LinuxWindow::destroy() {
  if (closed_) return;
  if (reloadSource_) g_source_remove(reloadSource_);
  reloadSource_ = 0;
  if (releaseSource_) g_source_remove(releaseSource_);
  releaseSource_ = 0;
  if (view_) disconnectBridge(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  closed_ = true;
  shell_.closeWindow(this);
  gtk_widget_destroy(window_);  // and the web view inside it
  view_ = nullptr;
}

void LinuxWindow::onWebProcessGone(WebKitWebView*, int reason, gpointer self) {
  auto* w = static_cast<LinuxWindow*>(self);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                        : "was ended";
  w->scheduleReload();
  w->shell_.reportError("the page of window " + w->name() + " " + why + "; reloading it in " +
                        std::to_string(w->reloadDelay_) + " s");
}

void LinuxWindow::scheduleReload() {
  // 1 s, doubling to a minute while the page keeps dying; a page that stayed
  // up for two minutes starts again from 1 s.
  gint64 now = g_get_monotonic_time();
  bool settled = lastCrash_ == 0 || now - lastCrash_ > G_GINT64_CONSTANT(120000000);
  reloadDelay_ = settled ? 1 : std::min(60u, std::max(1u, reloadDelay_ * 2));
  lastCrash_ = now;
  if (reloadSource_) g_source_remove(reloadSource_);
  reloadSource_ = g_timeout_add_seconds(
      reloadDelay_,
      [](gpointer self) -> gboolean {
        auto* w = static_cast<LinuxWindow*>(self);
        w->reloadSource_ = 0;
        if (w->view_ && !w->closed_) webkit_web_view_reload(w->view_);
        return G_SOURCE_REMOVE;
      },
      this);
}

void LinuxWindow::loadPage() {
  if (pageRequested_ || closed_) return;
  pageRequested_ = true;
  // The web view comes with the page: creating the first one starts WebKit,
  // which need not delay the program's start or its first window.
  token_ = newBridgeToken();
  // A page that is let go runs in its own web process, which ends with it.
  view_ = newWebView(shell_, options_.name, token_, options_.releasePageAfter > 0);
  GdkRGBA bg{0, 0, 0, 0};
  if (!options_.transparent && !gdk_rgba_parse(&bg, options_.background.c_str())) bg = GdkRGBA{1, 1, 1, 1};
  webkit_web_view_set_background_color(view_, &bg);
  connectBridge(view_, this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessGone), this);
  if (options_.pageOnShow) g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  zoom_ = 1.0;
  updateZoom();
  std::string page = options_.page.empty() ? "/index.html" : options_.page;
  if (page[0] != '/') page = "/" + page;
  webkit_web_view_load_uri(view_, (std::string(kPageOrigin) + page).c_str());
}

void LinuxWindow::onLoadChanged(WebKitWebView*, int event, gpointer self) {
  auto* w = static_cast<LinuxWindow*>(self);
  if (event != WEBKIT_LOAD_FINISHED || w->pageLoaded_) return;
  // The page's scripts have run and listen now: what was sent meanwhile.
  w->pageLoaded_ = true;
  auto waiting = std::move(w->waiting_);
  w->waiting_.clear();
  for (auto& [name, script] : waiting) w->runScript(script);
}

void LinuxWindow::deliver(const std::string& event, const std::string& script) {
  if (!options_.pageOnShow || pageLoaded_) return runScript(script);
  std::erase_if(waiting_, [&](const auto& e) { return e.first == event; });
  waiting_.emplace_back(event, script);
}

void LinuxWindow::armRelease() {
  if (options_.releasePageAfter <= 0 || !view_) return;
  if (releaseSource_) g_source_remove(releaseSource_);
  releaseSource_ = g_timeout_add_seconds(
      static_cast<guint>(options_.releasePageAfter),
      [](gpointer self) -> gboolean {
        auto* w = static_cast<LinuxWindow*>(self);
        w->releaseSource_ = 0;
        w->releasePage();
        return G_SOURCE_REMOVE;
      },
      this);
}

void LinuxWindow::releasePage() {
  if (!view_ || closed_ || gtk_widget_get_visible(window_)) return;
  if (reloadSource_) g_source_remove(reloadSource_);
  reloadSource_ = 0;
  disconnectBridge(view_, this);
  gtk_widget_destroy(GTK_WIDGET(view_));  // out of the window, and gone
  view_ = nullptr;
  token_.clear();
  pageRequested_ = false;
  pageLoaded_ = false;
}

void LinuxWindow::runScript(const std::string& script) {
  if (!view_ || closed_) return;
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void LinuxWindow::showQuietly() {
  GtkWindow* gw = GTK_WINDOW(window_);
  gboolean before = gtk_window_get_focus_on_map(gw);
  gtk_window_set_focus_on_map(gw, FALSE);
  gtk_widget_show(window_);
  gtk_window_set_focus_on_map(gw, before);
}

void LinuxWindow::show() {
  shell_.runOnUi([this] {
    if (closed_) return;
    if (releaseSource_) g_source_remove(releaseSource_);
    releaseSource_ = 0;
    if (options_.pageOnShow && shell_.running()) loadPage();
    if (quietWindow(options_))
      showQuietly();
    else
      gtk_window_present(GTK_WINDOW(window_));
  });
}

void LinuxWindow::hide() {
  shell_.runOnUi([this] {
    if (closed_) return;
    gtk_widget_hide(window_);
    armRelease();
  });
}

void LinuxWindow::focus() {
  shell_.runOnUi([this] {
    if (closed_) return;
    gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
    if (view_) gtk_widget_grab_focus(GTK_WIDGET(view_));
  });
}

bool LinuxWindow::visible() const {
  bool v = false;
  shell_.runOnUi([&] { v = !closed_ && gtk_widget_get_visible(window_); });
  return v;
}

void LinuxWindow::setPlaced(const Rect& r) { placed_ = r; }

Rect LinuxWindow::physicalRect() const {
  // A layer surface is where it was placed; GDK does not know where that is.
  if (layer_) return placed_;
  int scale = std::max(1, gtk_widget_get_scale_factor(window_));
  GdkWindow* gdkw = gtk_widget_get_window(window_);
  int x = 0, y = 0, w = 0, h = 0;
  if (gdkw && gtk_widget_get_mapped(window_)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdkw, &frame);
    x = frame.x, y = frame.y, w = frame.width, h = frame.height;
  } else {
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
  }
  return Rect{x * scale, y * scale, (x + w) * scale, (y + h) * scale};
}

double LinuxWindow::dipScale() const {
  LinuxDesktop* desktop = shell_.desktop();
  unsigned dpi = desktop ? desktop->dpiAt(physicalRect()) : 96;
  return dpi ? dpi / 96.0 : 1.0;
}

Rect LinuxWindow::bounds() const {
  Rect out;
  shell_.runOnUi([&] {
    Rect p = physicalRect();
    double s = dipScale();
    auto dip = [s](int32_t v) { return static_cast<int32_t>(std::lround(v / s)); };
    out = Rect{dip(p.L), dip(p.T), dip(p.R), dip(p.B)};
  });
  return out;
}

void LinuxWindow::setBounds(const Rect& r) {
  shell_.runOnUi([this, r] {
    if (closed_) return;
    double s = dipScale();
    if (layer_) {
      // Placed by the desktop, in physical pixels, like the bars.
      auto phys = [s](int32_t v) { return static_cast<int32_t>(std::lround(v * s)); };
      if (LinuxDesktop* desktop = shell_.desktop())
        desktop->placeTopmost(xid_, Rect{phys(r.L), phys(r.T), phys(r.R), phys(r.B)}, false);
      return;
    }
    int scale = std::max(1, gtk_widget_get_scale_factor(window_));
    auto px = [s, scale](int32_t v) { return static_cast<int>(std::lround(v * s / scale)); };
    gtk_window_move(GTK_WINDOW(window_), px(r.L), px(r.T));
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, px(r.width())), std::max(1, px(r.height())));
  });
}

void LinuxWindow::setIgnoreMouse(bool ignore) {
  shell_.runOnUi([this, ignore] {
    if (closed_) return;
    ignoring_ = ignore;
    applyInputShape();
  });
}

void LinuxWindow::keepMouseOver(const Rect& area) {
  shell_.runOnUi([this, area] {
    if (closed_ || !layer_) return;
    keepMouse_ = area;
    if (ignoring_) applyInputShape();
  });
}

void LinuxWindow::applyInputShape() {
  if (!ignoring_) {
    gtk_widget_input_shape_combine_region(window_, nullptr);
    if (layer_) gtk_widget_queue_draw(window_);
    return;
  }
  // An empty input shape lets every click fall through to what lies below.
  // A layer surface hears of the pointer only over itself, so it keeps the
  // tool zone: hovering there is how its tools are found.
  cairo_region_t* shape = cairo_region_create();
  if (layer_ && keepMouse_.width() > 0 && keepMouse_.height() > 0) {
    // Device-independent pixels are GTK's own units on Wayland.
    cairo_rectangle_int_t keep{keepMouse_.L, keepMouse_.T, keepMouse_.width(), keepMouse_.height()};
    cairo_region_union_rectangle(shape, &keep);
  }
  gtk_widget_input_shape_combine_region(window_, shape);
  cairo_region_destroy(shape);
  // GDK hands a Wayland surface its input region with the next frame it draws.
  if (layer_) gtk_widget_queue_draw(window_);
}

void LinuxWindow::close() {
  shell_.runOnUi([this] {
    if (!closed_) gtk_widget_destroy(window_);
  });
}

void LinuxWindow::onClosing(std::function<bool()> handler) {
  std::lock_guard lock(m_);
  onClosing_ = std::move(handler);
}

void LinuxWindow::onLostFocus(std::function<void()> handler) {
  std::lock_guard lock(m_);
  onLostFocus_ = std::move(handler);
}

gboolean LinuxWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<LinuxWindow*>(self);
  std::function<bool()> handler;
  {
    std::lock_guard lock(w->m_);
    handler = w->onClosing_;
  }
  bool cancel = false;
  if (handler) w->shell_.guarded([&] { cancel = handler(); });
  return cancel ? TRUE : FALSE;  // FALSE: GTK destroys the window
}

gboolean LinuxWindow::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* w = static_cast<LinuxWindow*>(self);
  std::function<void()> handler;
  {
    std::lock_guard lock(w->m_);
    handler = w->onLostFocus_;
  }
  if (handler) w->shell_.guarded(handler);
  return FALSE;
}

gboolean LinuxWindow::onConfigure(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<LinuxWindow*>(self)->updateZoom();
  return FALSE;
}

void LinuxWindow::updateZoom() {
  // Page pixels are device-independent pixels: on a denser monitor the page
  // is zoomed by the monitor's scale (beyond what GDK_SCALE already does).
  if (!view_) return;
  double zoom = dipScale() / std::max(1, gtk_widget_get_scale_factor(window_));
  if (std::fabs(zoom - zoom_) < 0.01) return;
  zoom_ = zoom;
  webkit_web_view_set_zoom_level(view_, zoom);
}

}  // namespace tw::linux_shell
