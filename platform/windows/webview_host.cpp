#include "platform/windows/webview_host.h"

#include <shlwapi.h>

#include <atomic>
#include <type_traits>

#include "WebView2.h"
#include "platform/mime_type.h"
#include "platform/page_policy.h"
#include "platform/shell.h"
#include "platform/windows/system/wide.h"
#include "platform/windows/webview2_iids.h"
#include "platform/windows/webview_runtime.h"

namespace tw::win {
namespace {

// A COM object for one WebView2 handler interface that calls fn.
template <typename Interface, typename... Args>
class Handler final : public Interface {
 public:
  Handler(const GUID& iid, std::function<HRESULT(Args...)> fn) : iid_(iid), fn_(std::move(fn)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, iid_)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return fn_(args...); }

 private:
  const GUID iid_;
  std::function<HRESULT(Args...)> fn_;
  std::atomic<ULONG> refs_{1};
};

struct Releaser {
  void operator()(IUnknown* p) const { p->Release(); }
};

// A new handler; the caller's reference goes when the returned pointer does
// (the view keeps its own).
template <typename Interface, typename... Args>
std::unique_ptr<Interface, Releaser> handler(const GUID& iid, std::type_identity_t<std::function<HRESULT(Args...)>> fn) {
  return std::unique_ptr<Interface, Releaser>(new Handler<Interface, Args...>(iid, std::move(fn)));
}

// Calls through the returned pointer, then lets go of it.
template <typename T>
struct Owned {
  T* p = nullptr;
  ~Owned() {
    if (p) p->Release();
  }
  T** put() { return &p; }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// A string the runtime allocated, freed with CoTaskMemFree.
struct CoText {
  LPWSTR p = nullptr;
  ~CoText() { CoTaskMemFree(p); }
  std::string utf8() const { return p ? narrow(p) : ""; }
};

using CreateEnvironment = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);

CreateEnvironment loader() {
  static CreateEnvironment fn = [] {
    HMODULE dll = webViewLoader();
    return dll ? reinterpret_cast<CreateEnvironment>(
                     reinterpret_cast<void*>(GetProcAddress(dll, "CreateCoreWebView2EnvironmentWithOptions")))
               : nullptr;
  }();
  return fn;
}

// The pages' side of the bridge: the same object the other shell's pages
// post to, forwarding to WebView2's channel; answers and events arrive as
// WebView2 messages and go to the page's receiver. Top frame only.
constexpr char kBridgeShim[] = R"JS(
(() => {
  if (window !== window.top || !window.chrome || !window.chrome.webview) return;
  const channel = window.chrome.webview;
  const tickwell = Object.freeze({ postMessage: (text) => channel.postMessage(String(text)) });
  Object.defineProperty(window, "webkit", { value: Object.freeze({ messageHandlers: Object.freeze({ tickwell }) }) });
  channel.addEventListener("message", (e) => { if (window.__tickwell) window.__tickwell.receive(e.data); });
})();
)JS";

unsigned parseColour(const std::string& hex) {
  if (hex.size() != 7 || hex[0] != '#') return 0xFFFFFF;
  try {
    return static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
  } catch (const std::exception&) {
    return 0xFFFFFF;
  }
}

}  // namespace

std::string pagePathOf(const std::string& url) {
  const std::string prefix = std::string(kPageOrigin) + "/";
  if (url.compare(0, prefix.size(), prefix) != 0) return "";
  std::string path = url.substr(prefix.size() - 1);
  path = path.substr(0, path.find_first_of("?#"));
  return path == "/" ? "/index.html" : path;
}

WebViewHost::WebViewHost(HWND parent, std::wstring dataFolder, std::string startupScript, WebViewCallbacks callbacks,
                         bool transparent, const std::string& background)
    : parent_(parent),
      dataFolder_(std::move(dataFolder)),
      startupScript_(std::move(startupScript)),
      callbacks_(std::move(callbacks)),
      transparent_(transparent),
      background_(parseColour(background)) {
  CreateEnvironment create = loader();
  if (!create) {
    fail("WebView2Loader.dll is missing beside the program, or is not a WebView2 loader");
    return;
  }
  std::weak_ptr<bool> alive = alive_;
  auto done = handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>(
      kIid_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [this, alive](HRESULT rc, ICoreWebView2Environment* env) -> HRESULT {
        if (alive.expired()) return S_OK;
        if (FAILED(rc) || !env) {
          fail("the WebView2 runtime did not start (" + hresultText(rc) + ")");
          return S_OK;
        }
        env->AddRef();
        env_ = env;
        auto made = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>(
            kIid_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
            [this, alive](HRESULT rc2, ICoreWebView2Controller* controller) -> HRESULT {
              if (alive.expired()) return S_OK;
              if (FAILED(rc2) || !controller) {
                fail("the web view could not be created (" + hresultText(rc2) + ")");
                return S_OK;
              }
              created(env_, controller);
              return S_OK;
            });
        const HRESULT asked = env->CreateCoreWebView2Controller(parent_, made.get());
        if (FAILED(asked)) fail("the web view could not be created (" + hresultText(asked) + ")");
        return S_OK;
      });
  HRESULT rc = create(nullptr, dataFolder_.c_str(), nullptr, done.get());
  if (FAILED(rc)) fail("the WebView2 runtime is not installed or did not start (" + hresultText(rc) + ")");
}

void WebViewHost::fail(const std::string& what) {
  if (callbacks_.failed) callbacks_.failed(what);
}

WebViewHost::~WebViewHost() {
  alive_.reset();
  if (controller_) {
    controller_->Close();
    controller_->Release();
  }
  if (view_) view_->Release();
  if (env_) env_->Release();
}

void WebViewHost::created(ICoreWebView2Environment*, ICoreWebView2Controller* controller) {
  controller->AddRef();
  controller_ = controller;
  controller_->get_CoreWebView2(&view_);
  if (!view_) return;
  Owned<ICoreWebView2Controller2> withColour;
  if (SUCCEEDED(controller_->QueryInterface(kIid_ICoreWebView2Controller2, reinterpret_cast<void**>(withColour.put())))) {
    COREWEBVIEW2_COLOR colour{};
    colour.A = transparent_ ? 0 : 255;
    colour.R = static_cast<BYTE>(background_ >> 16);
    colour.G = static_cast<BYTE>(background_ >> 8);
    colour.B = static_cast<BYTE>(background_);
    withColour->put_DefaultBackgroundColor(colour);
  }
  Owned<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) {
    settings->put_AreDevToolsEnabled(GetEnvironmentVariableW(L"TICKWELL_DEVTOOLS", nullptr, 0) > 0);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
  }
  hook();
  resize();
  controller_->put_IsVisible(TRUE);
  if (!pendingPath_.empty()) navigate(pendingPath_);
}

void WebViewHost::hook() {
  const std::wstring script = widen(startupScript_ + "\n" + kBridgeShim);
  view_->AddScriptToExecuteOnDocumentCreated(script.c_str(), nullptr);

  // Our pages, from the embedded files.
  const std::wstring filter = widen(std::string(kPageOrigin) + "/*");
  view_->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EventRegistrationToken token{};
  view_->add_WebResourceRequested(
      handler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs*>(
          kIid_ICoreWebView2WebResourceRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) -> HRESULT {
            Owned<ICoreWebView2WebResourceRequest> request;
            CoText uri;
            if (FAILED(args->get_Request(request.put())) || !request || FAILED(request->get_Uri(&uri.p))) return S_OK;
            const std::string path = pagePathOf(uri.utf8());
            std::optional<std::string> body = path.empty() || !callbacks_.asset ? std::nullopt : callbacks_.asset(path);
            Owned<IStream> stream;
            std::wstring headers;
            int status = 404;
            const wchar_t* reason = L"Not Found";
            if (body) {
              stream.p = SHCreateMemStream(reinterpret_cast<const BYTE*>(body->data()), static_cast<UINT>(body->size()));
              headers = widen("Content-Type: " + mimeTypeOf(path) + "\r\nContent-Security-Policy: " +
                              kPageContentSecurityPolicy);
              status = 200;
              reason = L"OK";
            }
            Owned<ICoreWebView2WebResourceResponse> response;
            if (SUCCEEDED(env_->CreateWebResourceResponse(stream.p, status, reason, headers.c_str(), response.put())))
              args->put_Response(response.p);
            return S_OK;
          }).get(),
      &token);

  // Navigation stays on our pages.
  view_->add_NavigationStarting(
      handler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*>(
          kIid_ICoreWebView2NavigationStartingEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) -> HRESULT {
            CoText uri;
            args->get_Uri(&uri.p);
            const std::string url = uri.utf8();
            if (!pagePathOf(url).empty()) {
              loaded_ = false;
              return S_OK;
            }
            args->put_Cancel(TRUE);
            BOOL byUser = FALSE;
            args->get_IsUserInitiated(&byUser);
            if (byUser && isWebAddress(url) && callbacks_.openExternal) callbacks_.openExternal(url);
            return S_OK;
          }).get(),
      &token);
  view_->add_NewWindowRequested(
      handler<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs*>(
          kIid_ICoreWebView2NewWindowRequestedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) -> HRESULT {
            args->put_Handled(TRUE);  // never a window of the view's own
            CoText uri;
            args->get_Uri(&uri.p);
            BOOL byUser = FALSE;
            args->get_IsUserInitiated(&byUser);
            if (byUser && isWebAddress(uri.utf8()) && callbacks_.openExternal) callbacks_.openExternal(uri.utf8());
            return S_OK;
          }).get(),
      &token);
  view_->add_NavigationCompleted(
      handler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*>(
          kIid_ICoreWebView2NavigationCompletedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) -> HRESULT {
            BOOL ok = FALSE;
            args->get_IsSuccess(&ok);
            loaded_ = ok != FALSE;
            if (!loaded_ && callbacks_.error) {
              COREWEBVIEW2_WEB_ERROR_STATUS status{};
              args->get_WebErrorStatus(&status);
              // A navigation the view cancelled (ours, away from the pages) is no fault.
              if (status != COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED)
                callbacks_.error("a page did not load (web error status " + std::to_string(status) + ")");
            }
            return S_OK;
          }).get(),
      &token);

  // The bridge: only from our own origin's top document.
  view_->add_WebMessageReceived(
      handler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs*>(
          kIid_ICoreWebView2WebMessageReceivedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) -> HRESULT {
            CoText source;
            if (FAILED(args->get_Source(&source.p)) || pagePathOf(source.utf8()).empty()) return S_OK;
            CoText text;
            if (FAILED(args->TryGetWebMessageAsString(&text.p)) || !text.p) return S_OK;
            if (callbacks_.message) callbacks_.message(text.utf8());
            return S_OK;
          }).get(),
      &token);

  // A renderer that died is reloaded.
  view_->add_ProcessFailed(
      handler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>(
          kIid_ICoreWebView2ProcessFailedEventHandler,
          [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) -> HRESULT {
            COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
            args->get_ProcessFailedKind(&kind);
            if (callbacks_.error) callbacks_.error("the web view's process failed (kind " + std::to_string(kind) + ")");
            if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED && view_) view_->Reload();
            return S_OK;
          }).get(),
      &token);
}

void WebViewHost::navigate(const std::string& path) {
  pendingPath_ = path;
  if (!view_) return;  // once the view exists
  const std::wstring url = widen(std::string(kPageOrigin) + path);
  view_->Navigate(url.c_str());
}

void WebViewHost::post(const Json& message) {
  if (!view_ || !loaded_) return;
  const std::wstring json = widen(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  view_->PostWebMessageAsJson(json.c_str());
}

void WebViewHost::resize() {
  if (!controller_) return;
  RECT r{};
  GetClientRect(parent_, &r);
  controller_->put_Bounds(r);
}

}  // namespace tw::win
