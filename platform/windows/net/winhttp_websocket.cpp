// The WebSocket client on WinHTTP (Windows 8 and later): the upgrade is an
// ordinary request, then WinHttpWebSocketSend/Receive in blocking mode on
// the task that owns the connection. close() may come from any thread: it
// sends the closing frame and closes the WebSocket handle, which makes a
// blocked receive return with an error; the owner sees the flag and fails
// its read.
#include <atomic>
#include <mutex>

#include "platform/net.h"
#include "platform/windows/net/winhttp_handle.h"

namespace tw {
namespace {

using winhttp::Handle;

constexpr size_t kMaxMessage = kMaxWsMessage;  // a longer message fails the connection

class WinHttpWebSocket final : public WebSocket {
 public:
  ~WinHttpWebSocket() override { close(); }

  Result<void> connect(const std::string& url, std::chrono::milliseconds timeout) override {
    if (socket_) return fail("already connected");
    if (url.rfind("ws://", 0) != 0 && url.rfind("wss://", 0) != 0) return fail("not a WebSocket address: " + url);
    auto address = winhttp::crack(url);
    if (!address) return fail(address.error());
    session_.reset(winhttp::openSession());
    if (!session_) return fail("cannot start a WebSocket connection");
    const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, timeout.count()));
    WinHttpSetTimeouts(session_.get(), ms, ms, ms, ms);
    connection_.reset(WinHttpConnect(session_.get(), address->host.c_str(), address->port, 0));
    if (!connection_) return failLast("cannot connect to " + url);
    Handle request(WinHttpOpenRequest(connection_.get(), L"GET", address->path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, address->secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) return failLast("cannot connect to " + url);
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_UPGRADE_TO_WEB_SOCKET, nullptr, 0))
      return failLast("cannot connect to " + url);
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr))
      return failLast("cannot connect to " + url);
    DWORD status = 0, size = sizeof status;
    WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    if (status != 101) return fail("cannot connect to " + url + ": HTTP status " + std::to_string(status));
    // A stream may be quiet for long: reads wait for as long as it takes
    // (the handle takes its time-outs from the request now).
    DWORD forever = 0;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &forever, sizeof forever);
    HINTERNET socket = WinHttpWebSocketCompleteUpgrade(request.get(), 0);
    if (!socket) return failLast("cannot connect to " + url);
    std::lock_guard lock(m_);
    if (closing_) {
      WinHttpCloseHandle(socket);
      return fail("connection closed");
    }
    socket_ = socket;
    return {};
  }

  Result<void> send(const std::string& text) override {
    HINTERNET s = current();
    if (!s) return fail("connection closed");
    DWORD rc = WinHttpWebSocketSend(s, WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE, const_cast<char*>(text.data()),
                                    static_cast<DWORD>(text.size()));
    if (rc != NO_ERROR) return fail(closing_ ? "connection closed" : "send failed: " + winhttp::errorText(rc));
    return {};
  }

  Result<std::string> read() override {
    std::string message;
    char buf[16384];
    for (;;) {
      HINTERNET s = current();
      if (!s) return fail("connection closed");
      DWORD got = 0;
      WINHTTP_WEB_SOCKET_BUFFER_TYPE type{};
      DWORD rc = WinHttpWebSocketReceive(s, buf, sizeof buf, &got, &type);
      if (closing_) return fail("connection closed");
      if (rc != NO_ERROR) return fail("connection failed: " + winhttp::errorText(rc));
      if (type == WINHTTP_WEB_SOCKET_CLOSE_BUFFER_TYPE) return fail("connection closed by the server");
      if (message.size() + got > kMaxMessage) {
        close();
        return fail(kMessageTooLarge);
      }
      message.append(buf, got);
      // Only text messages are read; binary ones are passed over whole.
      if (type == WINHTTP_WEB_SOCKET_UTF8_MESSAGE_BUFFER_TYPE) return message;
      if (type == WINHTTP_WEB_SOCKET_BINARY_MESSAGE_BUFFER_TYPE) message.clear();
    }
  }

  void close() override {
    HINTERNET s = nullptr;
    {
      std::lock_guard lock(m_);
      closing_ = true;
      s = socket_;
      socket_ = nullptr;
    }
    if (!s) return;
    // The closing handshake first: the server answers it and ends the
    // connection, which also ends a receive blocked on another thread where
    // closing the handle alone does not (Wine's WinHTTP waits for it).
    WinHttpWebSocketShutdown(s, WINHTTP_WEB_SOCKET_SUCCESS_CLOSE_STATUS, nullptr, 0);
    // Closing the handle ends a receive blocked on another thread.
    WinHttpCloseHandle(s);
  }

 private:
  Result<void> failLast(const std::string& what) { return fail(what + ": " + winhttp::errorText(GetLastError())); }
  HINTERNET current() {
    std::lock_guard lock(m_);
    return closing_ ? nullptr : socket_;
  }

  std::mutex m_;
  std::atomic<bool> closing_{false};
  HINTERNET socket_ = nullptr;  // m_
  Handle session_, connection_;
};

}  // namespace

std::unique_ptr<WebSocket> winHttpWebSocket() { return std::make_unique<WinHttpWebSocket>(); }

}  // namespace tw
