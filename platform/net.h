#pragma once
// The network as the core sees it: one HTTP client and a factory of WebSocket
// connections. Implementations live beside the platform; tests use the real
// ones against loopback servers.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/answer_caps.h"
#include "platform/result.h"

namespace tw {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  Headers headers;
  std::string body;
  std::chrono::milliseconds timeout{10000};
  // A longer answer fails the request (see platform/answer_caps.h).
  std::size_t maxBody = kDefaultAnswerCap;
  // Redirects are followed to https addresses only. Off for a request whose
  // address was checked before it was sent (a message channel's, the
  // broker's): a redirect is then its own 3xx answer, not followed.
  bool followRedirects = true;
  // Off: the answer's status and headers only, its body left unread (and
  // never too large).
  bool readBody = true;
};

struct HttpResponse {
  long status = 0;
  Headers headers;
  std::string body;
  // The value of the first header named name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails only when no answer came (refused, time-out, TLS); any HTTP status is a response.
  virtual Result<HttpResponse> send(const HttpRequest& req) = 0;

  Result<HttpResponse> get(std::string url, std::chrono::milliseconds timeout = std::chrono::milliseconds{10000},
                           Headers headers = {}, std::size_t maxBody = kDefaultAnswerCap) {
    HttpRequest req;
    req.url = std::move(url);
    req.timeout = timeout;
    req.headers = std::move(headers);
    req.maxBody = maxBody;
    return send(req);
  }
};

// The longest text message a WebSocket reads; a longer one fails the read
// with kMessageTooLarge and ends the connection.
inline constexpr std::size_t kMaxWsMessage = std::size_t{16} << 20;
inline constexpr const char* kMessageTooLarge = "message larger than 16 MiB";

// One WebSocket connection. connect, send and read are called from the one
// task that owns the connection; close may come from any thread and makes a
// blocked read return an error.
class WebSocket {
 public:
  virtual ~WebSocket() = default;
  virtual Result<void> connect(const std::string& url, std::chrono::milliseconds timeout) = 0;
  virtual Result<void> send(const std::string& text) = 0;
  // Blocks for the next whole text message.
  virtual Result<std::string> read() = 0;
  virtual void close() = 0;
};

struct Net {
  std::shared_ptr<HttpClient> http;
  std::function<std::unique_ptr<WebSocket>()> newWebSocket;
  // A client of its own for a loop that asks one host again and again: it
  // keeps its connection open between requests (one TLS handshake, not one
  // per request). Without it, http serves.
  std::function<std::shared_ptr<HttpClient>()> newHttpSession;

  std::shared_ptr<HttpClient> session() const { return newHttpSession ? newHttpSession() : http; }
};

// The clients of the machine the program is built for: libcurl and
// libwebsockets on Linux, WinHTTP on Windows (the functions below).
std::shared_ptr<HttpClient> systemHttpClient();
std::shared_ptr<HttpClient> systemHttpSession();
std::unique_ptr<WebSocket> systemWebSocket();
// All three, as the core takes them.
inline Net systemNet() { return {systemHttpClient(), systemWebSocket, systemHttpSession}; }

// The libcurl HTTP client (TLS verification on): a connection per request.
std::shared_ptr<HttpClient> curlHttpClient();
// The same keeping its connections between requests; one request at a time.
std::shared_ptr<HttpClient> curlHttpSession();

// A WebSocket connection on libwebsockets: ws and wss (certificates
// verified), text messages up to 16 MiB.
std::unique_ptr<WebSocket> lwsWebSocket();

// The same three on WinHTTP (the Windows build): the system's proxy and
// certificate store, connections kept by the session handle.
std::shared_ptr<HttpClient> winHttpClient();
std::shared_ptr<HttpClient> winHttpSession();
std::unique_ptr<WebSocket> winHttpWebSocket();

}  // namespace tw
