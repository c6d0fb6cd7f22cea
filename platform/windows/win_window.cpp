// A page window: a top-level Win32 window holding one WebView2 view. Tool
// windows (out of the taskbar) and topmost windows by extended style; mouse
// pass-through by the layered and transparent styles.
#include <cmath>

#include "platform/page_bridge.h"
#include "platform/windows/system/wide.h"
#include "platform/windows/webview_host.h"
#include "platform/windows/win_shell.h"
#include "platform/windows/window_proc.h"

namespace tw::win {
namespace {

constexpr wchar_t kWindowClass[] = L"TickwellWindow";

void registerClass(WNDPROC proc) {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  wc.lpszClassName = kWindowClass;
  done = RegisterClassExW(&wc) != 0;
}

std::string jsText(const std::string& text) { return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

WinWindow::WinWindow(WinShell& shell, WindowOptions options)
    : shell_(shell), options_(std::move(options)), token_(newBridgeToken()) {
  registerClass(ownedWindowProc<WinWindow, &WinWindow::handle>);
  DWORD style = options_.frameless ? WS_POPUP : WS_OVERLAPPEDWINDOW;
  if (!options_.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
  DWORD exStyle = 0;
  if (!options_.inTaskbar) exStyle |= WS_EX_TOOLWINDOW;
  if (options_.onTop) exStyle |= WS_EX_TOPMOST;
  const std::wstring title = widen(options_.title);
  // Made at 96 DPI sizes, then scaled to the DPI of the monitor it lands on.
  hwnd_ = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, options_.width,
                          options_.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!hwnd_) return;
  const double s = scale();
  SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(options_.width * s), static_cast<int>(options_.height * s),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  std::string startup = "if (window === window.top) {\n  window.__tickwellWindow = " + jsText(options_.name) +
                        ";\n  Object.defineProperty(window, '__tickwellToken', {value: " + jsText(token_) + "});\n}";
  WebViewCallbacks callbacks;
  callbacks.asset = [this](const std::string& path) { return shell_.asset(path); };
  callbacks.message = [this](const std::string& text) { shell_.pageMessage(*this, text); };
  callbacks.openExternal = [this](const std::string& url) { (void)shell_.openURL(url); };
  callbacks.error = [this](const std::string& what) { shell_.reportError(options_.name + ": " + what); };
  callbacks.failed = [this](const std::string& what) { shell_.webViewFailed(options_.name + ": " + what); };
  view_ = std::make_unique<WebViewHost>(hwnd_, shell_.webViewDataFolder(), startup, std::move(callbacks),
                                        options_.transparent, options_.background);
  if (!options_.hidden) show();
}

WinWindow::~WinWindow() {
  if (shell_.onUiThread()) destroy();
}

double WinWindow::scale() const {
  UINT dpi = hwnd_ ? GetDpiForWindow(hwnd_) : 0;
  return dpi ? dpi / 96.0 : 1.0;
}

void WinWindow::loadPage() {
  if (view_) view_->navigate(options_.page.empty() ? "/index.html" : options_.page);
}

void WinWindow::post(const Json& message) {
  if (view_) view_->post(message);
}

void WinWindow::destroy() {
  if (closed_.exchange(true)) return;
  view_.reset();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  hwnd_ = nullptr;
  shell_.forget(this);
}

void WinWindow::show() {
  shell_.queue([this] {
    if (!closed_ && hwnd_) ShowWindow(hwnd_, options_.inTaskbar ? SW_SHOW : SW_SHOWNOACTIVATE);
  });
}

void WinWindow::hide() {
  shell_.queue([this] {
    if (!closed_ && hwnd_) ShowWindow(hwnd_, SW_HIDE);
  });
}

void WinWindow::focus() {
  shell_.queue([this] {
    if (closed_ || !hwnd_) return;
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
  });
}

bool WinWindow::visible() const { return hwnd_ && IsWindowVisible(hwnd_); }

Rect WinWindow::bounds() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  const double s = scale();
  auto dip = [s](LONG v) { return static_cast<int32_t>(std::lround(v / s)); };
  return Rect{dip(r.left), dip(r.top), dip(r.right), dip(r.bottom)};
}

void WinWindow::setBounds(const Rect& r) {
  shell_.queue([this, r] {
    if (closed_ || !hwnd_) return;
    const double s = scale();
    auto px = [s](int32_t v) { return static_cast<int>(std::lround(v * s)); };
    SetWindowPos(hwnd_, nullptr, px(r.L), px(r.T), px(r.R) - px(r.L), px(r.B) - px(r.T),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  });
}

void WinWindow::setIgnoreMouse(bool ignore) {
  shell_.queue([this, ignore] {
    if (closed_ || !hwnd_) return;
    LONG_PTR ex = GetWindowLongPtrW(hwnd_, GWL_EXSTYLE);
    // Clicks fall through a window that is both layered and transparent.
    const LONG_PTR bits = WS_EX_LAYERED | WS_EX_TRANSPARENT;
    const LONG_PTR changed = ignore ? (ex | bits) : (ex & ~bits);
    if (changed == ex) return;
    SetWindowLongPtrW(hwnd_, GWL_EXSTYLE, changed);
    if (ignore) SetLayeredWindowAttributes(hwnd_, 0, 255, LWA_ALPHA);  // fully opaque: only the clicks change
  });
}

void WinWindow::close() {
  shell_.queue([this] {
    if (!closed_ && hwnd_) PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  });
}

void WinWindow::onClosing(std::function<bool()> handler) {
  std::lock_guard lock(m_);
  onClosing_ = std::move(handler);
}

void WinWindow::onLostFocus(std::function<void()> handler) {
  std::lock_guard lock(m_);
  onLostFocus_ = std::move(handler);
}

LRESULT WinWindow::handle(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SIZE:
      if (view_) view_->resize();
      return 0;
    case WM_DPICHANGED: {
      // The suggested rectangle keeps the window's size in device-independent pixels.
      auto* r = reinterpret_cast<RECT*>(lp);
      SetWindowPos(hwnd, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lp);
      const double s = scale();
      if (options_.minWidth) info->ptMinTrackSize.x = static_cast<LONG>(options_.minWidth * s);
      if (options_.minHeight) info->ptMinTrackSize.y = static_cast<LONG>(options_.minHeight * s);
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        std::function<void()> lost;
        {
          std::lock_guard lock(m_);
          lost = onLostFocus_;
        }
        if (lost) shell_.guarded(lost);
      }
      return 0;
    case WM_CLOSE: {
      std::function<bool()> closing;
      {
        std::lock_guard lock(m_);
        closing = onClosing_;
      }
      bool cancel = false;
      if (closing) shell_.guarded([&] { cancel = closing(); });
      if (!cancel) destroy();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

}  // namespace tw::win
