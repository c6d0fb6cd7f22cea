// The HTTP client on WinHTTP: one time-out on the whole request, certificates checked
// against the system's store, up to five redirects followed (never from
// https to http), compressed answers unpacked. A session keeps its
// connection between requests; the plain client opens one per request.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <climits>
#include <mutex>

#include "platform/net.h"
#include "platform/windows/net/winhttp_handle.h"
#include "platform/windows/system/wide.h"

namespace tw {
namespace {

using winhttp::Handle;

std::string trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// The header lines of the final answer (after redirects), without the status line.
Headers parseHeaders(const std::string& raw) {
  Headers out;
  size_t at = 0;
  while (at < raw.size()) {
    size_t end = raw.find("\r\n", at);
    if (end == std::string::npos) end = raw.size();
    std::string_view line(raw.data() + at, end - at);
    if (line.rfind("HTTP/", 0) == 0) out.clear();
    auto colon = line.find(':');
    if (colon != std::string_view::npos) out.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    at = end + 2;
  }
  return out;
}

Result<HttpResponse> failLast(const std::string& what) {
  return fail(what + ": " + winhttp::errorText(GetLastError()));
}

// A request that got no answer fails with the reason alone, as the Linux
// client's do: the callers name what they asked for, and an address may carry
// what is not for the log or the screen.
Result<HttpResponse> failedRequest() { return fail(winhttp::errorText(GetLastError())); }

// The request's one time-out: WinHTTP times each step (name lookup, connect,
// send, the answer's head, each read) on its own, so before each one the
// steps are given what is left of the whole, never the full limit anew.
class RequestLimit {
 public:
  RequestLimit(HINTERNET request, std::chrono::steady_clock::time_point deadline)
      : request_(request), deadline_(deadline) {}
  // False, with the time-out as the last error, once nothing is left.
  bool apply() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
      SetLastError(ERROR_WINHTTP_TIMEOUT);
      return false;
    }
    const int ms = static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
    WinHttpSetTimeouts(request_, ms, ms, ms, ms);
    DWORD head = static_cast<DWORD>(ms);
    WinHttpSetOption(request_, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &head, sizeof head);
    return true;
  }

 private:
  HINTERNET request_;
  std::chrono::steady_clock::time_point deadline_;
};

Result<HttpResponse> perform(HINTERNET session, const HttpRequest& req, bool keepConnection) {
  auto address = winhttp::crack(req.url);
  if (!address) return fail(address.error());
  const auto deadline = std::chrono::steady_clock::now() + req.timeout;
  Handle connection(WinHttpConnect(session, address->host.c_str(), address->port, 0));
  if (!connection) return failedRequest();
  const std::wstring method = widen(req.method);
  Handle request(WinHttpOpenRequest(connection.get(), method.c_str(), address->path.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    address->secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return failLast("cannot create an HTTP request");

  RequestLimit limit(request.get(), deadline);
  DWORD redirects = 5;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects, sizeof redirects);
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  // Windows 8.1 and later unpack gzip and deflate; elsewhere nothing is asked for.
  DWORD decompress = WINHTTP_DECOMPRESSION_FLAG_ALL;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_DECOMPRESSION, &decompress, sizeof decompress);
  // A plain client's connection ends with its request, as libcurl's does; a
  // request that follows no redirect gets its 3xx answer.
  DWORD disable =
      (keepConnection ? 0 : WINHTTP_DISABLE_KEEP_ALIVE) | (req.followRedirects ? 0 : WINHTTP_DISABLE_REDIRECTS);
  if (disable) WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable);

  std::wstring headers;
  for (auto& [k, v] : req.headers) headers += widen(k) + L": " + widen(v) + L"\r\n";
  if (!limit.apply() || !WinHttpSendRequest(request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                          headers.empty() ? 0 : static_cast<DWORD>(-1L),
                          req.body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(req.body.data()),
                          static_cast<DWORD>(req.body.size()), static_cast<DWORD>(req.body.size()), 0))
    return failedRequest();
  if (!limit.apply() || !WinHttpReceiveResponse(request.get(), nullptr)) return failedRequest();

  HttpResponse resp;
  DWORD status = 0, size = sizeof status;
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                      &status, &size, WINHTTP_NO_HEADER_INDEX);
  resp.status = static_cast<long>(status);
  DWORD rawSize = 0;
  WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &rawSize,
                      WINHTTP_NO_HEADER_INDEX);
  if (rawSize > 0) {
    std::wstring raw(rawSize / sizeof(wchar_t), L'\0');
    if (WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, raw.data(),
                            &rawSize, WINHTTP_NO_HEADER_INDEX)) {
      raw.resize(rawSize / sizeof(wchar_t));
      resp.headers = parseHeaders(narrow(raw));
    }
  }
  const std::string tooLarge = "the answer is larger than " + std::to_string(req.maxBody / kMiB) + " MiB";
  // An announced length over the cap fails before anything is read.
  const std::string length = resp.header("Content-Length");
  if (req.readBody && !length.empty() && resp.header("Content-Encoding").empty()) {
    try {
      if (std::stoull(length) > req.maxBody) return fail(tooLarge);
    } catch (const std::exception&) {
    }
  }
  if (req.method == "HEAD" || !req.readBody) return resp;
  char buf[65536];
  for (;;) {
    // Only what has arrived is read: a read asked for more waits for it.
    DWORD ready = 0;
    if (!limit.apply()) return failedRequest();
    if (!WinHttpQueryDataAvailable(request.get(), &ready)) return failLast("reading the answer failed");
    if (ready == 0) break;
    DWORD got = 0;
    if (!WinHttpReadData(request.get(), buf, std::min<DWORD>(ready, sizeof buf), &got))
      return failLast("reading the answer failed");
    if (got == 0) break;
    if (resp.body.size() + got > req.maxBody) return fail(tooLarge);
    resp.body.append(buf, got);
  }
  return resp;
}

// One WinHTTP session handle: WinHTTP pools the connections of a session.
class WinHttpClient final : public HttpClient {
 public:
  explicit WinHttpClient(bool oneAtATime) : oneAtATime_(oneAtATime) {}
  Result<HttpResponse> send(const HttpRequest& req) override {
    std::unique_lock lock(m_, std::defer_lock);
    if (oneAtATime_) lock.lock();
    HINTERNET s = session();
    if (!s) return fail("cannot start WinHTTP: " + winhttp::errorText(GetLastError()));
    return perform(s, req, oneAtATime_);
  }

 private:
  HINTERNET session() {
    std::call_once(opened_, [this] { session_.reset(winhttp::openSession()); });
    return session_.get();
  }
  const bool oneAtATime_;
  std::mutex m_;
  std::once_flag opened_;
  Handle session_;
};

}  // namespace

std::shared_ptr<HttpClient> winHttpClient() { return std::make_shared<WinHttpClient>(false); }
std::shared_ptr<HttpClient> winHttpSession() { return std::make_shared<WinHttpClient>(true); }

}  // namespace tw
