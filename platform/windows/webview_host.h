#pragma once
// A WebView2 view filling one window: the pages come from the embedded files
// on a virtual host (https://tickwell.local/), the bridge speaks through
// WebMessageReceived and PostWebMessageAsJson, and every navigation away from
// our pages is cancelled (a web address the user clicked opens in the
// browser). The view is made asynchronously; messages for a page that has
// not loaded yet are dropped, as the other shell does. UI thread only.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

namespace tw::win {

inline constexpr char kPageOrigin[] = "https://tickwell.local";

struct WebViewCallbacks {
  std::function<std::optional<std::string>(const std::string& path)> asset;
  std::function<void(const std::string& text)> message;  // from our own page only
  std::function<void(const std::string& url)> openExternal;
  // A fault the view lives on with (a web process that failed).
  std::function<void(const std::string& what)> error;
  // The view will not be made: the runtime is missing or did not start, or
  // the controller could not be created.
  std::function<void(const std::string& what)> failed;
};

class WebViewHost {
 public:
  // script runs before any of the page's own in the top frame.
  WebViewHost(HWND parent, std::wstring dataFolder, std::string startupScript, WebViewCallbacks callbacks,
              bool transparent, const std::string& background);
  ~WebViewHost();

  void navigate(const std::string& path);
  void post(const Json& message);
  void resize();

 private:
  void created(ICoreWebView2Environment* env, ICoreWebView2Controller* controller);
  void hook();
  void fail(const std::string& what);

  HWND parent_;
  std::wstring dataFolder_;
  std::string startupScript_;
  WebViewCallbacks callbacks_;
  bool transparent_;
  unsigned background_;  // 0xRRGGBB
  ICoreWebView2Environment* env_ = nullptr;
  ICoreWebView2Controller* controller_ = nullptr;
  ICoreWebView2* view_ = nullptr;
  std::string pendingPath_;
  bool loaded_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The path of our page an address names ("/index.html"), or "" for any
// address that is not one of our pages.
std::string pagePathOf(const std::string& url);


}  // namespace tw::win
