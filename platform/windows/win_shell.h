#pragma once
// The Shell on Win32 with a WebView2 view per window. The thread that creates
// it is the UI thread: it owns every window and runs the message loop; the
// public operations may be called from any thread (they post their work to
// the UI thread through a hidden window of the shell's own, which also hears
// the tray, the shortcuts, power events and second launches).
#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/shell.h"
#include "platform/ui_queue.h"
#include "platform/window_table.h"
#include "platform/call_lanes.h"

namespace tw::win {

class WinShell;
class WebViewHost;
class Tray;
class Hotkeys;

class WinWindow final : public Window {
 public:
  WinWindow(WinShell& shell, WindowOptions options);
  ~WinWindow() override;

  std::string name() const override { return options_.name; }
  void show() override;
  void hide() override;
  void focus() override;
  bool visible() const override;
  Rect bounds() const override;
  void setBounds(const Rect& r) override;
  NativeHandle handle() const override { return reinterpret_cast<NativeHandle>(hwnd_); }
  void setIgnoreMouse(bool ignore) override;
  void close() override;
  void onClosing(std::function<bool()> handler) override;
  void onLostFocus(std::function<void()> handler) override;

  // UI thread only.
  HWND hwnd() const { return hwnd_; }
  const WindowOptions& options() const { return options_; }
  bool closed() const { return closed_.load(); }
  WinShell& shellOf() const { return shell_; }
  void loadPage();
  // Sends one bridge message (an answer or an event) to the page.
  void post(const Json& message);
  void destroy();
  // What every bridge message of this window's page carries.
  const std::string& bridgeToken() const { return token_; }

 private:
  LRESULT handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  double scale() const;

  WinShell& shell_;
  const WindowOptions options_;
  HWND hwnd_ = nullptr;
  std::atomic<bool> closed_{false};
  std::unique_ptr<WebViewHost> view_;
  std::string token_;
  mutable std::mutex m_;
  std::function<bool()> onClosing_;
  std::function<void()> onLostFocus_;
};

class WinShell final : public Shell {
 public:
  WinShell();
  ~WinShell() override;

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

  // ---- within the Windows platform ----
  bool onUiThread() const { return std::this_thread::get_id() == uiThread_; }
  HWND messageWindow() const { return messages_; }
  std::optional<std::string> asset(const std::string& path) const;
  // A message a page posted to the bridge (UI thread).
  void pageMessage(WinWindow& from, const std::string& text);
  void guarded(const std::function<void()>& fn);
  void reportError(const std::string& what);
  // A view that will not be made: logged, and once per run the user is told
  // (on a thread of its own, so the tray keeps answering).
  void webViewFailed(const std::string& what);
  // The folder WebView2 keeps its profile in (under the local application data).
  std::wstring webViewDataFolder() const;

 private:
  LRESULT onMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  bool scheduleDrain();
  void releaseAll();
  void dismissExplanation();
  void loadPages();
  friend class WinWindow;
  void forget(WinWindow* w);

  const std::thread::id uiThread_;
  const DWORD uiThreadId_;
  HWND messages_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<bool> quitAsked_{false};
  std::atomic<bool> pagesLoading_{false};
  AppOptions options_;
  std::string autostartName_ = "tickwell";

  UiQueue uiWork_{[this] { return scheduleDrain(); }, [this](const UiQueue::Task& task) { guarded(task); }};

  WindowTable<WinWindow> windows_;

  std::unique_ptr<Tray> tray_;
  std::unique_ptr<Hotkeys> hotkeys_;
  bool released_ = false;
  // Errors reported before run, when there is no handler yet (UI thread).
  std::vector<std::string> earlyErrors_;
  std::atomic<bool> webViewExplained_{false};
  HANDLE explainer_ = nullptr;  // the thread showing the message
  CallLanes calls_;
};

// The class name of the shell's hidden window: a second launch finds the
// running program by it.
inline constexpr wchar_t kMessageWindowClass[] = L"TickwellShellMessages";
// Messages of the hidden window.
inline constexpr UINT kDrainMessage = WM_APP + 1;
inline constexpr UINT kTrayMessage = WM_APP + 2;
// WM_COPYDATA's tag for "another launch happened".
inline constexpr ULONG_PTR kSecondLaunchTag = 0x54574C31;  // "TWL1"

}  // namespace tw::win
