#include "platform/linux/linux_shell.h"

#include <gdk/gdkwayland.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/hotkeys.h"
#include "platform/linux/linux_desktop.h"
#include "platform/linux/power_events.h"
#include "platform/linux/quit_signals.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/tray.h"
#include "platform/linux/web_context.h"
#include "platform/page_bridge.h"
#include "platform/registry.h"

namespace tw::linux_shell {

LinuxShell::LinuxShell() : uiThread_(std::this_thread::get_id()) { loop_ = g_main_loop_new(nullptr, FALSE); }

LinuxShell::~LinuxShell() {
  calls_.stop();
  // A shell that never ran still made windows.
  if (onUiThread()) releaseAll();
  endQuitDeadline();
  for (auto& [id, n] : notifications_) g_object_unref(n);
  // The main loop may still be referenced by a late quit from another thread.
}

void LinuxShell::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (options_.onPanic) options_.onPanic(e.what());
  } catch (...) {
    if (options_.onPanic) options_.onPanic("unknown exception");
  }
}

void LinuxShell::reportError(const std::string& what) {
  if (options_.onError) guarded([&] { options_.onError(what); });
}

void LinuxShell::logLine(const std::string& line) {
  if (options_.onLog) guarded([&] { options_.onLog(line); });
}

// ---- the application ----

Result<void> LinuxShell::run(const AppOptions& options) {
  if (!onUiThread()) return fail("the shell must run on the thread that created it");
  options_ = options;
  if (!options_.name.empty()) autostartName_ = options_.name;

  if (!options_.singleInstanceId.empty()) {
    if (claimInstance(options_.singleInstanceId) == InstanceClaim::Another) return {};  // told the running one
    listenForLaunches([this] {
      if (options_.onSecondLaunch) guarded(options_.onSecondLaunch);
    });
  }

  running_ = true;
  if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) gdk_event_handler_set(onGdkEvent, this, nullptr);
  for (const std::string& line : startNotes_) logLine(line);
  sleepWatch_ = std::make_unique<SleepWatch>([this] { if (options_.onSuspend) guarded(options_.onSuspend); },
                                             [this] { if (options_.onResume) guarded(options_.onResume); });
  // The end of the session (or Ctrl+C) quits as the tray's quit item does, so
  // the shutdown hook still gives back the reserved strip.
  quitSignals_ = std::make_unique<QuitSignals>([this](int sig) {
    armQuitDeadline(128 + sig);
    quit();
  });
  // "Started" once the loop runs: windows can be shown from then on.
  startedSource_ = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<LinuxShell*>(self);
        shell->startedSource_ = 0;
        if (shell->options_.onStarted) shell->guarded(shell->options_.onStarted);
        // Then the pages: windows are shown at once and fill when their page
        // arrives, so starting WebKit does not hold up the first bar.
        shell->loadPages();
        return G_SOURCE_REMOVE;
      },
      this);

  if (!quitAsked_) g_main_loop_run(loop_);

  if (options_.onShutdown) guarded(options_.onShutdown);
  uiWork_.finish();
  releaseAll();
  running_ = false;
  endQuitDeadline();
  return {};
}

void LinuxShell::releaseAll() {
  if (released_) return;
  released_ = true;
  if (running_ && GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default()))
    gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  quitSignals_.reset();
  if (startedSource_) g_source_remove(startedSource_);
  startedSource_ = 0;
  listenForLaunches({});
  sleepWatch_.reset();
  hotkeys_.reset();
  tray_.reset();
  for (LinuxWindow* w : windows_.open()) w->destroy();
  if (firstView_) g_object_unref(firstView_);
  firstView_ = nullptr;
  stopServingPages(this);
  // Let GTK and WebKit finish what the destruction started (unmapping,
  // freeing the views), so nothing of this shell is left to run later.
  for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

void LinuxShell::armQuitDeadline(int status) {
  std::lock_guard lock(deadlineM_);
  if (deadline_.joinable() || runEnded_) return;
  deadline_ = std::thread([this, status] {
    std::unique_lock lock(deadlineM_);
    if (deadlineCv_.wait_for(lock, kQuitGrace, [this] { return runEnded_; })) return;
    // The UI thread is stuck: end the process, as a quit was asked for. The
    // X server frees our windows and their reserved strips with us.
    static const char message[] = "quit: the UI thread did not stop in time; ending the process\n";
    (void)!::write(2, message, sizeof message - 1);
    ::_exit(status);
  });
}

void LinuxShell::endQuitDeadline() {
  {
    std::lock_guard lock(deadlineM_);
    runEnded_ = true;
  }
  deadlineCv_.notify_all();
  if (deadline_.joinable()) deadline_.join();
}

void LinuxShell::loadPages() {
  std::vector<LinuxWindow*> pending = windows_.open();
  std::erase_if(pending, [](LinuxWindow* w) { return w->options().pageOnShow; });
  // The first bar's page first: it is the one on screen.
  std::stable_partition(pending.begin(), pending.end(), [](LinuxWindow* w) { return w->name() == "bar"; });
  for (LinuxWindow* w : pending) w->loadPage();
  pagesLoading_ = true;
}

void LinuxShell::quit() {
  quitAsked_ = true;
  armQuitDeadline(1);
  g_main_loop_quit(loop_);
}

void LinuxShell::onGdkEvent(GdkEvent* event, gpointer self) {
  auto* shell = static_cast<LinuxShell*>(self);
  GdkEventType type = gdk_event_get_event_type(event);
  bool pointer = type == GDK_MOTION_NOTIFY || type == GDK_ENTER_NOTIFY || type == GDK_LEAVE_NOTIFY ||
                 type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE;
  if (pointer && shell->desktop_ && event->any.window) {
    GdkWindow* top = gdk_window_get_toplevel(event->any.window);
    for (LinuxWindow* w : shell->windows_.open()) {
      if (!w->layerSurface() || gtk_widget_get_window(GTK_WIDGET(w->gtkWindow())) != top) continue;
      // A layer surface's own origin is GDK's root: the root coordinates are
      // the surface's, in GTK units, placed where the desktop put it.
      double x = 0, y = 0;
      gdk_event_get_root_coords(event, &x, &y);
      int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(w->gtkWindow())));
      Rect at = w->physicalRect();
      Point p{at.L + static_cast<int32_t>(x * scale), at.T + static_cast<int32_t>(y * scale)};
      GdkModifierType state{};
      gdk_event_get_state(event, &state);
      bool down = (state & GDK_BUTTON1_MASK) != 0;
      guint button = 0;
      gdk_event_get_button(event, &button);
      if (type == GDK_BUTTON_PRESS && button == 1) down = true;
      if (type == GDK_BUTTON_RELEASE && button == 1) down = false;
      bool inside = type != GDK_LEAVE_NOTIFY || event->crossing.detail == GDK_NOTIFY_INFERIOR;
      shell->desktop_->pointerSeen(p, inside, down);
      break;
    }
  }
  gtk_main_do_event(event);
}

// ---- web views ----

namespace {
std::atomic<int> gLiveViews{0};
}

int LinuxShell::liveWebViews() { return gLiveViews.load(); }

void LinuxShell::countWebView(WebKitWebView* view) {
  ++gLiveViews;
  g_object_weak_ref(G_OBJECT(view), [](gpointer, GObject*) { --gLiveViews; }, nullptr);
}

// ---- the UI-thread queue ----

bool LinuxShell::scheduleDrain() {
  // One source drains the queue in order. It may run again inside a nested
  // loop (a modal dialog opened by a task), so work queued meanwhile still runs.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_can_recurse(source, TRUE);
  g_source_set_callback(source, drainQueue, this, nullptr);
  g_source_attach(source, nullptr);
  g_source_unref(source);
  return true;
}

void LinuxShell::queue(std::function<void()> task) { uiWork_.push(std::move(task)); }

gboolean LinuxShell::drainQueue(gpointer self) {
  return static_cast<LinuxShell*>(self)->uiWork_.drainBatch() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void LinuxShell::runOnUi(std::function<void()> task) {
  if (onUiThread())
    guarded(task);
  else
    uiWork_.pushAndWait(std::move(task));
}

// ---- windows ----

Window* LinuxShell::createWindow(const WindowOptions& options) {
  LinuxWindow* made = nullptr;
  runOnUi([&] { made = windows_.add(options.name, std::make_unique<LinuxWindow>(*this, options)); });
  if (made && pagesLoading_ && !options.pageOnShow) runOnUi([made] { made->loadPage(); });
  return made;
}

Window* LinuxShell::window(const std::string& name) { return windows_.find(name); }

std::vector<Window*> LinuxShell::windows() { return windows_.inOrder<Window>(); }

LinuxWindow* LinuxShell::windowByHandle(NativeHandle handle) {
  for (LinuxWindow* w : windows_.open())
    if (w->handle() == handle) return w;
  return nullptr;
}

void LinuxShell::closeWindow(LinuxWindow* w) { windows_.forget(w); }

// ---- events and the bridge ----

namespace {

std::string receiveScript(const Json& message) {
  return "window.__tickwell && window.__tickwell.receive(" +
         message.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace

void LinuxShell::emit(const std::string& event, const Json& data, const std::string& window) {
  std::string script = receiveScript(bridgeEvent(event, data));
  queue([this, event, script = std::move(script), window] {
    for (LinuxWindow* w : windows_.named(window))
      if (!w->closed()) w->deliver(event, script);
  });
}

void LinuxShell::pageMessage(LinuxWindow& from, const std::string& text) {
  PageMessage message = readPageMessage(text, from.bridgeToken());
  switch (message.kind) {
    case PageMessage::Kind::Foreign:
      return;
    case PageMessage::Kind::Unanswerable:
      logLine("bridge: " + from.name() + ": " + message.error);
      return;
    case PageMessage::Kind::Unreadable:
      // Answered at once, so the page's call does not wait for ever.
      logLine("bridge: " + from.name() + ": " + refusalOf(message)["error"].get<std::string>());
      queue([window = &from, script = receiveScript(refusalOf(message))] {
        if (!window->closed()) window->runScript(script);
      });
      return;
    case PageMessage::Kind::Call:
      break;
  }
  LinuxWindow* window = &from;
  const bool waits = options_.registry && options_.registry->waits(message.call.call);
  calls_.post(waits, [this, window, call = std::move(message.call)] {
    Json reply = answerBridgeCall(call, options_.registry, options_.onPanic);
    queue([window, script = receiveScript(reply)] {
      if (!window->closed()) window->runScript(script);
    });
  });
}

std::optional<std::string> LinuxShell::asset(const std::string& path) const {
  return options_.assets ? options_.assets(path) : std::nullopt;
}

// ---- tray and shortcuts ----

void LinuxShell::setTray(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip) {
  runOnUi([&] {
    if (!tray_) tray_ = std::make_unique<Tray>([this](const std::function<void()>& fn) { guarded(fn); });
    tray_->set(menu, iconPng, tooltip);
  });
}

void LinuxShell::setTrayChecked(const std::string& id, bool checked) {
  runOnUi([&] {
    if (tray_) tray_->setChecked(id, checked);
  });
}

Json LinuxShell::traySnapshot() {
  Json out = Json::array();
  runOnUi([&] {
    if (tray_) out = tray_->snapshot();
  });
  return out;
}

bool LinuxShell::activateTrayItem(const std::string& id) {
  bool done = false;
  runOnUi([&] { done = tray_ && tray_->activate(id); });
  return done;
}

Result<void> LinuxShell::registerShortcut(const std::string& combination, std::function<void()> action) {
  Result<void> result = fail("the shell has ended");
  runOnUi([&] {
    if (!hotkeys_) hotkeys_ = std::make_unique<Hotkeys>([this](const std::function<void()>& fn) { guarded(fn); });
    result = hotkeys_->add(combination, std::move(action));
  });
  return result;
}

}  // namespace tw::linux_shell
