#include "platform/linux/web_context.h"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>


#include <algorithm>
#include <cctype>

#include "platform/linux/downloads.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/render_choice.h"
#include "platform/mime_type.h"
#include "platform/page_policy.h"

namespace tw::linux_shell {
namespace {

// The web context lives as long as the process, its scheme handler too; the
// pages it serves are those of the shell that is running now (UI thread).
LinuxShell* gServing = nullptr;

void servePage(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::optional<std::string> body = gServing ? gServing->asset(path) : std::nullopt;
  if (!body) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "%s not found", path.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* text = new std::string(std::move(*body));
  GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_content_type(response, mimeTypeOf(path).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", kPageContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// What a web process may hold before WebKit starts giving memory back: past
// a third of the limit it drops caches, past half it also collects garbage
// at once. Never a kill: a bar must not vanish for its memory.
constexpr unsigned kWebMemoryLimitMB = 160;
// How often each process measures itself (WebKit's own default): a check costs
// the processes of an idle bar more CPU than the rest of their idle work.
constexpr double kWebMemoryPollSeconds = 30;

WebKitMemoryPressureSettings* memoryPressure() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kWebMemoryLimitMB);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, 0.33);
  webkit_memory_pressure_settings_set_strict_threshold(pressure, 0.5);
  webkit_memory_pressure_settings_set_poll_interval(pressure, kWebMemoryPollSeconds);
  return pressure;
}

WebKitWebContext* sharedContext() {
  static WebKitWebContext* context = nullptr;
  if (context) return context;
  std::string data = std::string(g_get_user_data_dir()) + "/tickwell/web";
  std::string cache = std::string(g_get_user_cache_dir()) + "/tickwell/web";
  WebKitMemoryPressureSettings* pressure = memoryPressure();
  // The network process takes its settings when the first data manager is made.
  webkit_website_data_manager_set_memory_pressure_settings(pressure);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                            "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(manager);
  // Our pages are small and local: the leanest cache keeps memory down.
  webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(context, kPageScheme, servePage, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure and CORS-enabled, so module scripts and fetches work as over https.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
  handleDownloads(context, &gServing);
  return context;
}

WebKitSettings* sharedSettings(LinuxShell& shell) {
  static WebKitSettings* settings = nullptr;
  if (settings) return settings;
  settings = webkit_settings_new();
  const RenderChoice& render = renderChoice();
  shell.logLine(renderChoiceLine(render));
  webkit_settings_set_hardware_acceleration_policy(
      settings, render.gpu ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // No page of ours draws with WebGL; without it nothing asks for a GL
  // context where the pages are drawn in software.
  webkit_settings_set_enable_webgl(settings, render.gpu);
  webkit_settings_set_enable_developer_extras(settings, g_getenv("TICKWELL_DEVTOOLS") != nullptr);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  return settings;
}

bool ourPage(const char* uri) {
  return uri && g_str_has_prefix(uri, (std::string(kPageOrigin) + "/").c_str());
}

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* window = static_cast<LinuxWindow*>(data);
  // Only our own pages may call the back end; which frame sent the message
  // the shell tells by the view's token (see newWebView).
  if (!ourPage(webkit_web_view_get_uri(window->view()))) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  std::string message = text ? text : "";
  g_free(text);
  window->shellOf().pageMessage(*window, message);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* window = static_cast<LinuxWindow*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && ourPage(uri)) return FALSE;  // WebKit goes on
  // A file the page made itself goes to the save dialog (see downloads.h).
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && pageDownload(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Anything else leaves our pages: a web address the user clicked opens in
  // the browser; the view itself stays where it is.
  if (uri && isWebAddress(uri) && webkit_navigation_action_is_user_gesture(action))
    (void)window->shellOf().openURL(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

WebKitWebView* newWebView(LinuxShell& shell, const std::string& windowName, const std::string& token,
                          bool ownProcess) {
  gServing = &shell;
  WebKitWebContext* context = sharedContext();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The window's name, and the token its messages must carry: set in the top
  // frame only, so a frame inside the page cannot speak for it.
  auto js = [](const std::string& text) {
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  std::string script = "window.__tickwellWindow = " + js(windowName) + ";\n" +
                       "Object.defineProperty(window, '__tickwellToken', {value: " + js(token) + "});";
  // Pages drawn in software move the bar's lines by script rather than by
  // animations, which WebKit would then sample on the page's thread every frame.
  if (!renderChoice().gpu) script += "\nwindow.__tickwellSoftware = true;";
  WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user);
  webkit_user_script_unref(user);

  // Views related to the first one share its web process; a view of its own
  // process takes that process's memory with it when it goes.
  WebKitWebView* first = ownProcess ? nullptr : shell.firstView();
  WebKitSettings* settings = sharedSettings(shell);
  GObject* view = first ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first, "settings", settings,
                                                "user-content-manager", content, nullptr))
                        : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                                "user-content-manager", content, nullptr));
  g_object_unref(content);
  auto* webView = WEBKIT_WEB_VIEW(view);
  LinuxShell::countWebView(webView);
  if (!first && !ownProcess) {
    shell.setFirstView(webView);
    g_object_ref(webView);  // kept as the relative of later views even if its window closes
  }
  return webView;
}

void connectBridge(WebKitWebView* view, LinuxWindow* window) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_connect(content, "script-message-received::tickwell", G_CALLBACK(onScriptMessage), window);
  webkit_user_content_manager_register_script_message_handler(content, "tickwell");
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), window);
}

void disconnectBridge(WebKitWebView* view, LinuxWindow* window) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  g_signal_handlers_disconnect_by_data(content, window);
  webkit_user_content_manager_unregister_script_message_handler(content, "tickwell");
  g_signal_handlers_disconnect_by_data(view, window);
}

void stopServingPages(LinuxShell* shell) {
  if (gServing == shell) gServing = nullptr;
}

}  // namespace tw::linux_shell
