#include "platform/windows/win_shell.h"

#include <algorithm>
#include <utility>

#include "platform/page_bridge.h"
#include "platform/registry.h"
#include "platform/windows/hotkeys.h"
#include "platform/windows/single_instance.h"
#include "platform/windows/system/wide.h"
#include "platform/windows/tray.h"
#include "platform/windows/webview_runtime.h"
#include "platform/windows/window_proc.h"

namespace tw::win {

WinShell::WinShell() : uiThread_(std::this_thread::get_id()), uiThreadId_(GetCurrentThreadId()) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = ownedWindowProc<WinShell, &WinShell::onMessage>;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kMessageWindowClass;
  RegisterClassExW(&wc);
  // A hidden top-level window (not a message-only one): power broadcasts and
  // the end of the session reach top-level windows only.
  messages_ = CreateWindowExW(WS_EX_TOOLWINDOW, kMessageWindowClass, L"Tickwell", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, wc.hInstance, this);
}

WinShell::~WinShell() {
  calls_.stop();
  dismissExplanation();
  if (onUiThread()) releaseAll();
  if (messages_ && onUiThread()) DestroyWindow(messages_);
}

void WinShell::guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    if (options_.onPanic) options_.onPanic(e.what());
  } catch (...) {
    if (options_.onPanic) options_.onPanic("unknown exception");
  }
}

void WinShell::reportError(const std::string& what) {
  // The windows are made before the shell runs: what they report then waits
  // for the handler.
  if (!running_) {
    earlyErrors_.push_back(what);
    return;
  }
  if (options_.onError) guarded([&] { options_.onError(what); });
}

void WinShell::webViewFailed(const std::string& what) {
  reportError(what);
  if (webViewExplained_.exchange(true)) return;
  // A Win32 thread rather than a std::thread: its handle and id are needed
  // to close the box at the end.
  auto* reason = new std::string(what);
  explainer_ = CreateThread(
      nullptr, 0,
      [](void* arg) -> DWORD {
        std::unique_ptr<std::string> why(static_cast<std::string*>(arg));
        (void)explainWebViewTrouble(RuntimeTrouble::DidNotStart, *why);
        return 0;
      },
      reason, 0, nullptr);
  if (!explainer_) delete reason;
}

void WinShell::dismissExplanation() {
  if (!explainer_) return;
  // The message box is the only window of its thread, and No closes it; it
  // may not be up yet, so No is posted until the thread has ended.
  HANDLE thread = std::exchange(explainer_, nullptr);
  do {
    EnumThreadWindows(
        GetThreadId(thread),
        [](HWND w, LPARAM) -> BOOL {
          PostMessageW(w, WM_COMMAND, IDNO, 0);
          return TRUE;
        },
        0);
  } while (WaitForSingleObject(thread, 50) == WAIT_TIMEOUT);
  CloseHandle(thread);
}

std::wstring WinShell::webViewDataFolder() const {
  wchar_t base[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", base, MAX_PATH);
  std::wstring folder = n > 0 && n < MAX_PATH ? std::wstring(base, n) : std::wstring(L".");
  return folder + L"\\Tickwell\\WebView2";
}

Result<void> WinShell::run(const AppOptions& options) {
  if (!onUiThread()) return fail("the shell must run on the thread that created it");
  if (!messages_) return fail("cannot create the shell's window");
  options_ = options;
  if (!options_.name.empty()) autostartName_ = options_.name;
  if (!options_.singleInstanceId.empty() && claimInstance(options_.singleInstanceId) == InstanceClaim::Another)
    return {};  // the running one has been told
  running_ = true;
  if (auto version = webViewRuntimeVersion(); version && options_.onLog)
    guarded([&] { options_.onLog("web view: WebView2 runtime " + *version); });
  for (auto& what : std::exchange(earlyErrors_, {})) reportError(what);
  queue([this] {
    if (options_.onStarted) guarded(options_.onStarted);
    loadPages();
  });
  MSG msg;
  while (!quitAsked_ && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (options_.onShutdown) guarded(options_.onShutdown);
  uiWork_.finish();
  releaseAll();
  running_ = false;
  return {};
}

void WinShell::quit() {
  quitAsked_ = true;
  PostThreadMessageW(uiThreadId_, WM_QUIT, 0, 0);
  if (messages_) PostMessageW(messages_, WM_NULL, 0, 0);
}

void WinShell::releaseAll() {
  if (released_) return;
  released_ = true;
  hotkeys_.reset();
  tray_.reset();
  for (WinWindow* w : windows_.open()) w->destroy();
  dismissExplanation();
}

void WinShell::loadPages() {
  std::vector<WinWindow*> pending = windows_.open();
  // The bar first: it is what the user waits for.
  std::stable_partition(pending.begin(), pending.end(), [](WinWindow* w) { return w->name() == "bar"; });
  for (WinWindow* w : pending) w->loadPage();
  pagesLoading_ = true;
}

// ---- the UI-thread queue ----

bool WinShell::scheduleDrain() { return messages_ && PostMessageW(messages_, kDrainMessage, 0, 0) != FALSE; }

void WinShell::queue(std::function<void()> task) { uiWork_.push(std::move(task)); }

void WinShell::runOnUi(std::function<void()> task) {
  if (onUiThread())
    guarded(task);
  else
    uiWork_.pushAndWait(std::move(task));
}

LRESULT WinShell::onMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kDrainMessage:
      // A few tasks per message, so input and painting go on between them.
      if (uiWork_.drainBatch()) PostMessageW(messages_, kDrainMessage, 0, 0);
      return 0;
    case kTrayMessage:
      if (tray_) tray_->onNotify(lp);
      return 0;
    case WM_COMMAND:
      if (tray_) tray_->onCommand(LOWORD(wp));
      return 0;
    case WM_HOTKEY:
      if (hotkeys_) hotkeys_->onHotkey(static_cast<int>(wp));
      return 0;
    case WM_POWERBROADCAST:
      if (wp == PBT_APMSUSPEND && options_.onSuspend) guarded(options_.onSuspend);
      if (wp == PBT_APMRESUMEAUTOMATIC && options_.onResume) guarded(options_.onResume);
      return TRUE;
    case WM_COPYDATA: {
      auto* data = reinterpret_cast<COPYDATASTRUCT*>(lp);
      if (data && data->dwData == kSecondLaunchTag && options_.onSecondLaunch) guarded(options_.onSecondLaunch);
      return TRUE;
    }
    case WM_ENDSESSION:
      if (wp) quit();
      return 0;
    default:
      if (tray_ && msg == tray_->taskbarCreatedMessage()) tray_->restore();
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

// ---- windows ----

Window* WinShell::createWindow(const WindowOptions& options) {
  WinWindow* made = nullptr;
  runOnUi([&] { made = windows_.add(options.name, std::make_unique<WinWindow>(*this, options)); });
  if (made && pagesLoading_) runOnUi([made] { made->loadPage(); });
  return made;
}

Window* WinShell::window(const std::string& name) { return windows_.find(name); }

std::vector<Window*> WinShell::windows() { return windows_.inOrder<Window>(); }

void WinShell::forget(WinWindow* w) { windows_.forget(w); }

// ---- the bridge ----

void WinShell::emit(const std::string& event, const Json& data, const std::string& window) {
  queue([this, message = bridgeEvent(event, data), window] {
    for (WinWindow* w : windows_.named(window))
      if (!w->closed()) w->post(message);
  });
}

void WinShell::pageMessage(WinWindow& from, const std::string& text) {
  // The view checked the sender's origin; the token tells the window's own page.
  PageMessage message = readPageMessage(text, from.bridgeToken());
  auto log = [&](const std::string& line) {
    if (options_.onLog) guarded([&] { options_.onLog("bridge: " + from.name() + ": " + line); });
  };
  switch (message.kind) {
    case PageMessage::Kind::Foreign:
      return;
    case PageMessage::Kind::Unanswerable:
      log(message.error);
      return;
    case PageMessage::Kind::Unreadable: {
      // Answered at once, so the page's call does not wait for ever.
      Json refusal = refusalOf(message);
      log(refusal["error"].get<std::string>());
      queue([window = &from, refusal = std::move(refusal)] {
        if (!window->closed()) window->post(refusal);
      });
      return;
    }
    case PageMessage::Kind::Call:
      break;
  }
  WinWindow* window = &from;
  const bool waits = options_.registry && options_.registry->waits(message.call.call);
  calls_.post(waits, [this, window, call = std::move(message.call)] {
    Json reply = answerBridgeCall(call, options_.registry, options_.onPanic);
    queue([window, reply = std::move(reply)] {
      if (!window->closed()) window->post(reply);
    });
  });
}

std::optional<std::string> WinShell::asset(const std::string& path) const {
  return options_.assets ? options_.assets(path) : std::nullopt;
}

// ---- tray and shortcuts ----

void WinShell::setTray(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip) {
  runOnUi([&] {
    if (!tray_) tray_ = std::make_unique<Tray>(messages_, [this](const std::function<void()>& fn) { guarded(fn); });
    tray_->set(menu, iconPng, tooltip);
  });
}

void WinShell::setTrayChecked(const std::string& id, bool checked) {
  runOnUi([&] {
    if (tray_) tray_->setChecked(id, checked);
  });
}

Result<void> WinShell::registerShortcut(const std::string& combination, std::function<void()> action) {
  Result<void> result = fail("the shell has ended");
  runOnUi([&] {
    if (!hotkeys_) hotkeys_ = std::make_unique<Hotkeys>(messages_, [this](const std::function<void()>& fn) { guarded(fn); });
    result = hotkeys_->add(combination, std::move(action));
  });
  return result;
}

}  // namespace tw::win
