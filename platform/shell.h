#pragma once
// The desktop shell for web-view applications: the application and its life
// cycle, web-view windows, events to pages, the UI thread, tray, shortcuts,
// start at sign-in, notifications, file dialogs, clipboard and browser.
#include <cstdint>
#include <functional>
#include <memory>
#include "platform/json.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/result.h"

namespace tw {

class Registry;

using NativeHandle = std::uintptr_t;

struct WindowOptions {
  std::string name;
  std::string title;
  int width = 800, height = 600;          // device-independent pixels
  int minWidth = 0, minHeight = 0;
  std::string page = "/index.html";
  bool onTop = false;
  bool frameless = false;
  bool resizable = true;
  bool transparent = false;               // background colour all zero
  std::string background = "#FFFFFF";     // when not transparent
  bool hidden = true;
  bool inTaskbar = true;
  bool darkTheme = false;
  // The page, and what the platform needs to show it, is made when the
  // window is first shown rather than at start. Events sent to the window
  // before its page has loaded wait for it (the latest of each name).
  bool pageOnShow = false;
  // Seconds after the window was hidden that its page is let go (0: never);
  // shown again, the page loads afresh.
  int releasePageAfter = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual std::string name() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void focus() = 0;
  virtual bool visible() const = 0;
  // Position and size in device-independent pixels.
  virtual Rect bounds() const = 0;
  virtual void setBounds(const Rect& r) = 0;
  virtual NativeHandle handle() const = 0;
  virtual void setIgnoreMouse(bool ignore) = 0;
  // Where a system tells a window of the pointer only while the pointer is
  // over it, a window that lets the mouse through still takes it over area
  // (device-independent pixels from the window's top-left), so hovering
  // there is seen. Elsewhere the pointer is watched globally: nothing to do.
  virtual void keepMouseOver(const Rect& area) { (void)area; }
  virtual void close() = 0;
  // Return true from the handler to cancel the close.
  virtual void onClosing(std::function<bool()> handler) = 0;
  virtual void onLostFocus(std::function<void()> handler) = 0;
};

struct TrayItem {
  enum class Kind { Text, Disabled, Check, Radio, Submenu, Separator };
  Kind kind = Kind::Text;
  std::string id;     // for later check updates
  std::string label;
  bool checked = false;
  std::function<void()> action;
  std::vector<TrayItem> children;  // Submenu only
};

struct FileFilter {
  std::string name;                   // "Deck package"
  std::vector<std::string> patterns;  // "*.deck"
  // Programs the user can start, as the system knows them (files marked
  // executable; "*.exe" on Windows). The patterns are not used then.
  bool programs = false;
};

// What the application is started with.
struct AppOptions {
  std::string name;
  std::string description;
  std::string singleInstanceId;
  Registry* registry = nullptr;  // the bound operations the pages call
  // The embedded page files by path ("/index.html"); nullopt when absent.
  std::function<std::optional<std::string>(const std::string& path)> assets;
  std::function<void()> onStarted;
  std::function<void()> onSecondLaunch;
  std::function<void()> onSuspend;
  std::function<void()> onResume;
  std::function<void()> onShutdown;
  std::function<void(const std::string& what)> onPanic;  // an exception escaped queued UI work
  std::function<void(const std::string& what)> onError;
  // A line for the program's log: what the shell decided about the machine.
  std::function<void(const std::string& line)> onLog;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Application. run returns when the application ends, or with an error.
  virtual Result<void> run(const AppOptions& options) = 0;
  virtual void quit() = 0;

  // Windows exist from creation until the end; the shell owns them.
  virtual Window* createWindow(const WindowOptions& options) = 0;
  virtual Window* window(const std::string& name) = 0;
  virtual std::vector<Window*> windows() = 0;

  // Sends a named event with one JSON value to every window, or to one.
  virtual void emit(const std::string& event, const Json& data, const std::string& window = "") = 0;

  // The UI thread: queued tasks run one after another in order; runOnUi
  // waits for its task. An exception escaping a task goes to onPanic.
  virtual void queue(std::function<void()> task) = 0;
  virtual void runOnUi(std::function<void()> task) = 0;

  virtual void setTray(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip) = 0;
  virtual void setTrayChecked(const std::string& id, bool checked) = 0;

  // combination as "Ctrl+Alt+T"; fails when another program holds it.
  virtual Result<void> registerShortcut(const std::string& combination, std::function<void()> action) = 0;

  virtual Result<void> setAutostart(bool on) = 0;
  virtual bool autostartEnabled() = 0;

  virtual Result<void> notify(const std::string& id, const std::string& title, const std::string& body) = 0;
  virtual std::optional<std::string> openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) = 0;
  // The chosen path; nullopt when the user cancelled; an error when the
  // dialog could not be shown or gave no file that can be written here.
  virtual Result<std::optional<std::string>> saveFileDialog(const std::string& proposedName,
                                                            const FileFilter& filter) = 0;
  virtual void setClipboard(const std::string& text) = 0;
  // http and https only.
  virtual Result<void> openURL(const std::string& url) = 0;
  // Shows a folder in the desktop's file manager, without waiting for it.
  virtual Result<void> openFolder(const std::string& path) = 0;
};

// True for http:// and https:// addresses, the only ones opened in a browser;
// an address with a control character or white space anywhere is refused.
bool isWebAddress(const std::string& url);

// The length in bytes of the control or white-space character that starts
// at s[i] in UTF-8 (ASCII controls and space, DEL, the C1 controls, the
// Unicode spaces); 0 for any other character.
size_t addressBlankAt(std::string_view s, size_t i);

}  // namespace tw
