#pragma once
// The Shell on GTK 3 and WebKitGTK 4.1. The thread that creates it is the UI
// thread: every GTK call happens there, and the public operations may be
// called from any thread (they hand their work to the UI thread).
#include <gtk/gtk.h>
#include <libnotify/notify.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/call_lanes.h"
#include "platform/shell.h"
#include "platform/ui_queue.h"
#include "platform/window_table.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;

namespace tw::linux_shell {

class LinuxShell;
class LinuxDesktop;
class Tray;
class Hotkeys;
class QuitSignals;
class SleepWatch;

class LinuxWindow final : public Window {
 public:
  LinuxWindow(LinuxShell& shell, WindowOptions options);
  ~LinuxWindow() override;

  std::string name() const override { return options_.name; }
  void show() override;
  void hide() override;
  void focus() override;
  bool visible() const override;
  Rect bounds() const override;
  void setBounds(const Rect& r) override;
  NativeHandle handle() const override { return xid_; }
  void setIgnoreMouse(bool ignore) override;
  void keepMouseOver(const Rect& area) override;
  void close() override;
  void onClosing(std::function<bool()> handler) override;
  void onLostFocus(std::function<void()> handler) override;

  LinuxShell& shellOf() const { return shell_; }
  // Destroys the window with its web view, after cutting every signal that
  // would call back into this object (UI thread).
  void destroy();
  // UI thread only.
  const WindowOptions& options() const { return options_; }
  GtkWindow* gtkWindow() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }
  bool closed() const { return closed_.load(); }
  // What every bridge message of this window's page carries (UI thread).
  const std::string& bridgeToken() const { return token_; }
  void loadPage();
  // Runs script in the page once it is loaded (dropped before that).
  void runScript(const std::string& script);
  // Runs the script of a named event in the page; a page made on show holds
  // the latest script of each event until it has loaded.
  void deliver(const std::string& event, const std::string& script);
  // Shows the window without giving it the keyboard focus.
  void showQuietly();
  // Physical pixels of the window's top-left corner and size.
  Rect physicalRect() const;
  // A layer surface (Wayland): where the desktop placed it, in physical pixels.
  bool layerSurface() const { return layer_; }
  void setPlaced(const Rect& r);
  // Scale from device-independent to physical pixels at the window's place.
  double dipScale() const;

 private:
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEvent*, gpointer self);
  void updateZoom();
  static void onWebProcessGone(WebKitWebView*, int reason, gpointer self);
  static void onLoadChanged(WebKitWebView*, int event, gpointer self);
  void scheduleReload();
  // Lets the page go a while after the window was hidden (UI thread).
  void armRelease();
  void releasePage();

  LinuxShell& shell_;
  const WindowOptions options_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  NativeHandle xid_ = 0;
  bool layer_ = false;
  Rect placed_;
  // Where a layer surface that lets the mouse through still takes it (UI thread).
  Rect keepMouse_;
  bool ignoring_ = false;
  void applyInputShape();
  std::atomic<bool> closed_{false};
  bool pageRequested_ = false;
  double zoom_ = 1.0;
  std::string token_;
  // A web process that keeps dying is reloaded after a growing delay.
  unsigned reloadDelay_ = 0;  // seconds; 0: none pending
  gint64 lastCrash_ = 0;      // monotonic microseconds
  guint reloadSource_ = 0;
  // A page made on show: loaded once, and the events waiting for it (in
  // the order of their latest sending).
  bool pageLoaded_ = false;
  std::vector<std::pair<std::string, std::string>> waiting_;
  guint releaseSource_ = 0;
  mutable std::mutex m_;
  std::function<bool()> onClosing_;
  std::function<void()> onLostFocus_;
};

class LinuxShell final : public Shell {
 public:
  LinuxShell();
  ~LinuxShell() override;

  Result<void> run(const AppOptions& options) override;
  void quit() override;
  Window* createWindow(const WindowOptions& options) override;
  Window* window(const std::string& name) override;
  std::vector<Window*> windows() override;
  void emit(const std::string& event, const Json& data, const std::string& window = "") override;
  void queue(std::function<void()> task) override;
  void runOnUi(std::function<void()> task) override;
  void setTray(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip) override;
  void setTrayChecked(const std::string& id, bool checked) override;
  Result<void> registerShortcut(const std::string& combination, std::function<void()> action) override;
  Result<void> setAutostart(bool on) override;
  bool autostartEnabled() override;
  Result<void> notify(const std::string& id, const std::string& title, const std::string& body) override;
  std::optional<std::string> openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) override;
  Result<std::optional<std::string>> saveFileDialog(const std::string& proposedName, const FileFilter& filter) override;
  void setClipboard(const std::string& text) override;
  Result<void> openURL(const std::string& url) override;
  Result<void> openFolder(const std::string& path) override;

  // ---- within the Linux platform ----
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  void setDesktop(LinuxDesktop* desktop) { desktop_ = desktop; }
  LinuxDesktop* desktop() const { return desktop_; }
  // The window with this X window id (UI thread), or nullptr.
  LinuxWindow* windowByHandle(NativeHandle handle);
  WebKitWebContext* webContext();
  WebKitWebView* firstView() const { return firstView_; }
  void setFirstView(WebKitWebView* view) { firstView_ = view; }
  bool running() const { return running_.load(); }
  // The embedded page at path, nullopt when absent.
  std::optional<std::string> asset(const std::string& path) const;
  // A message a page posted to the bridge (UI thread).
  void pageMessage(LinuxWindow& from, const std::string& text);
  // Hands a fault of the shell itself to the error handler.
  void reportError(const std::string& what);
  // Hands a line to the program's log.
  void logLine(const std::string& line);
  // A line for the log once the shell runs (how it was set up).
  void noteAtStart(std::string line) { startNotes_.push_back(std::move(line)); }
  // Runs fn as the UI thread runs queued work: an exception goes to onPanic.
  void guarded(const std::function<void()>& fn);
  // The tray menu as built: labels, kinds, check states and sensitivity.
  Json traySnapshot();
  // Calls the tray item with this id as a click would (UI thread).
  bool activateTrayItem(const std::string& id);
  // Web views alive in the process, of any shell (for checks).
  static int liveWebViews();
  static void countWebView(WebKitWebView* view);
  // How long a quit may take before the process is ended regardless.
  static constexpr std::chrono::seconds kQuitGrace{10};

 private:
  bool scheduleDrain();
  // Every GDK event passes here first on Wayland: the pointer over our
  // layer surfaces is all the desktop learns of it.
  static void onGdkEvent(GdkEvent* event, gpointer self);
  static gboolean drainQueue(gpointer self);
  void loadPages();
  // Gives back everything the shell made or hooked: windows and web views,
  // tray, shortcuts, signal and bus subscriptions (UI thread, after the loop).
  void releaseAll();
  void armQuitDeadline(int status);
  void endQuitDeadline();
  void closeWindow(LinuxWindow* w);
  friend class LinuxWindow;

  const std::thread::id uiThread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> quitAsked_{false};  // quit before the loop ran
  std::atomic<bool> pagesLoading_{false};
  AppOptions options_;
  std::vector<std::string> startNotes_;
  GMainLoop* loop_ = nullptr;
  LinuxDesktop* desktop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* firstView_ = nullptr;
  std::string autostartName_ = "tickwell";

  UiQueue uiWork_{[this] { return scheduleDrain(); }, [this](const UiQueue::Task& task) { guarded(task); }};

  WindowTable<LinuxWindow> windows_;

  guint startedSource_ = 0;
  std::unique_ptr<QuitSignals> quitSignals_;
  std::unique_ptr<SleepWatch> sleepWatch_;
  // A quit that has not ended the loop in time ends the process.
  std::mutex deadlineM_;
  std::condition_variable deadlineCv_;
  std::thread deadline_;
  bool runEnded_ = false;
  bool released_ = false;

  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Hotkeys> hotkeys_;
  std::mutex notifyM_;
  // The notifications shown, by id, oldest first (notifyM_).
  static constexpr size_t kKeptNotifications = 32;
  std::map<std::string, NotifyNotification*> notifications_;
  std::deque<std::string> notificationOrder_;
  CallLanes calls_;
};

// A regular file the user may run: what a file dialog's "programs" filter shows.
bool isProgramFile(const std::string& path);

}  // namespace tw::linux_shell
