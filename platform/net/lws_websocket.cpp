// The WebSocket client on libwebsockets. Each connection has its own lws
// context, serviced on the one thread that owns the connection (connect,
// send and read run the event loop there). close() may come from any thread:
// it sets a flag and wakes the loop with lws_cancel_service, the one lws call
// that is safe from another thread; the owner's loop sees the flag and fails
// its read. The context is destroyed by the owner, in the destructor.
#include <libwebsockets.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/net.h"

namespace tw {
namespace {

constexpr size_t kMaxMessage = kMaxWsMessage;  // a longer message fails the connection
constexpr const char* kCaBundle = "/etc/ssl/certs/ca-certificates.crt";

// Idle connections are pinged after 30 s and dropped when nothing came back
// for 60 s, so a dead network surfaces as a failed read.
const lws_retry_bo_t kIdlePolicy = {nullptr, 0, 0, 30, 60, 0};

struct Address {
  bool tls = false;
  std::string host;  // without brackets
  int port = 0;
  std::string path;  // with the query, starting with "/"
  std::string hostHeader;
};

Result<Address> parseAddress(const std::string& url) {
  Address a;
  std::string rest;
  if (url.rfind("wss://", 0) == 0) {
    a.tls = true;
    rest = url.substr(6);
  } else if (url.rfind("ws://", 0) == 0) {
    rest = url.substr(5);
  } else {
    return fail("not a WebSocket address: " + url);
  }
  auto slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  a.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (a.path[0] == '?') a.path = "/" + a.path;
  std::string portText;
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return fail("bad WebSocket address: " + url);
    a.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return fail("bad WebSocket address: " + url);
      portText = authority.substr(close + 2);
    }
  } else {
    auto colon = authority.rfind(':');
    a.host = authority.substr(0, colon);
    if (colon != std::string::npos) portText = authority.substr(colon + 1);
  }
  if (a.host.empty()) return fail("bad WebSocket address: " + url);
  a.port = a.tls ? 443 : 80;
  if (!portText.empty()) {
    a.port = 0;
    for (char c : portText) {
      if (c < '0' || c > '9' || a.port > 65535) return fail("bad WebSocket address: " + url);
      a.port = a.port * 10 + (c - '0');
    }
    if (a.port <= 0 || a.port > 65535) return fail("bad WebSocket address: " + url);
  }
  for (char c : a.path)
    if (static_cast<unsigned char>(c) <= ' ') return fail("bad WebSocket address: " + url);
  a.hostHeader = authority;
  return a;
}

void quietLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { lws_set_log_level(0, nullptr); });
}

class LwsWebSocket final : public WebSocket {
 public:
  LwsWebSocket() { quietLibrary(); }

  ~LwsWebSocket() override {
    lws_context* ctx;
    {
      std::lock_guard lock(m_);
      ctx = ctx_;
      ctx_ = nullptr;
    }
    if (ctx) {
      lws_sul_cancel(&wake_.sul);
      lws_context_destroy(ctx);  // closes the socket; callbacks run here, on this thread
    }
  }

  Result<void> connect(const std::string& url, std::chrono::milliseconds timeout) override {
    if (ctx_) return fail("already connected");
    auto addr = parseAddress(url);
    if (!addr) return fail(addr.error());
    address_ = std::move(*addr);

    protocols_[0] = {};
    protocols_[0].name = "tickwell";
    protocols_[0].callback = &LwsWebSocket::callback;
    protocols_[1] = {};

    lws_context_creation_info info{};
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols_;
    info.user = this;
    info.fd_limit_per_thread = 8;
    info.gid = -1;
    info.uid = -1;
    auto secs = static_cast<unsigned>((timeout.count() + 999) / 1000);
    info.timeout_secs = secs ? secs : 1;
    info.connect_timeout_secs = info.timeout_secs;
    // No LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT: OpenSSL sets itself up once
    // for the process, and the library's own global set-up and tear-down,
    // run by contexts made and destroyed on two threads at once, left each
    // context's certificate store behind (1.6 MB a failed connect).
    if (address_.tls) {
      if (::access(kCaBundle, R_OK) == 0) info.client_ssl_ca_filepath = kCaBundle;
    }
    lws_context* ctx = lws_create_context(&info);
    if (!ctx) return fail("cannot start a WebSocket connection");
    {
      std::lock_guard lock(m_);
      ctx_ = ctx;
    }
    if (closing_) return fail("connection closed");

    lws_client_connect_info ci{};
    ci.context = ctx;
    ci.address = address_.host.c_str();
    ci.port = address_.port;
    ci.path = address_.path.c_str();
    ci.host = address_.hostHeader.c_str();
    ci.ssl_connection = address_.tls ? LCCSCF_USE_SSL : 0;
    ci.local_protocol_name = "tickwell";
    ci.pwsi = &wsi_;
    ci.retry_and_idle_policy = &kIdlePolicy;
    state_ = State::Connecting;
    if (!lws_client_connect_via_info(&ci) && state_ == State::Connecting) {
      state_ = State::Failed;
      if (error_.empty()) error_ = "cannot connect to " + address_.hostHeader;
    }

    // Wake the loop at the deadline so a silent server cannot hold us.
    timedOut_ = false;
    std::memset(&wake_.sul, 0, sizeof wake_.sul);
    wake_.self = this;
    lws_sul_schedule(ctx, 0, &wake_.sul, &LwsWebSocket::onDeadline,
                     static_cast<lws_usec_t>(timeout.count()) * LWS_US_PER_MS);
    while (state_ == State::Connecting && !closing_ && !timedOut_) {
      if (lws_service(ctx, 0) < 0) break;
    }
    lws_sul_cancel(&wake_.sul);
    // Frames that came in the same read as the handshake answer may already
    // have ended the connection: it did open, and read hands out what came
    // before it fails, so the caller sees a dropped connection, not a failed
    // connect.
    if (state_ == State::Open || established_) return {};
    if (closing_) return fail("connection closed");
    if (state_ == State::Connecting) {
      state_ = State::Failed;
      return fail("timed out connecting to " + address_.hostHeader);
    }
    return fail(error_.empty() ? "cannot connect to " + address_.hostHeader : error_);
  }

  Result<void> send(const std::string& text) override {
    if (state_ != State::Open || closing_) return fail(closedText());
    outbox_.push_back(text);
    lws_callback_on_writable(wsi_);
    while (!outbox_.empty()) {
      if (state_ != State::Open || closing_) return fail(closedText());
      if (lws_service(ctx_, 0) < 0) return fail("connection failed");
    }
    return {};
  }

  Result<std::string> read() override {
    for (;;) {
      if (closing_) return fail("connection closed");
      if (!inbox_.empty()) {
        std::string msg = std::move(inbox_.front());
        inbox_.pop_front();
        return msg;
      }
      if (state_ != State::Open) return fail(closedText());
      if (lws_service(ctx_, 0) < 0) return fail("connection failed");
    }
  }

  void close() override {
    std::lock_guard lock(m_);
    closing_ = true;
    if (ctx_) lws_cancel_service(ctx_);
  }

 private:
  enum class State { Idle, Connecting, Open, Closed, Failed };

  std::mutex m_;                      // guards ctx_ against close() from other threads
  lws_context* ctx_ = nullptr;        // written by the owner under m_
  std::atomic<bool> closing_{false};  // set by close(), from any thread

  // Owner-thread state: touched only by the thread that runs the loop.
  lws_protocols protocols_[2]{};
  Address address_;
  lws* wsi_ = nullptr;
  State state_ = State::Idle;
  bool established_ = false;  // the handshake completed, whatever happened since
  std::string error_;
  std::string partial_;  // the message being received
  bool inMessage_ = false;
  bool binary_ = false;
  bool tooLarge_ = false;
  std::deque<std::string> inbox_;
  std::deque<std::string> outbox_;
  // The deadline timer of connect; sul comes first so the timer's callback
  // can find the connection from the list element it is given.
  struct Wake {
    lws_sorted_usec_list_t sul;
    LwsWebSocket* self;
  } wake_{};
  bool timedOut_ = false;

  std::string closedText() const {
    if (state_ == State::Failed && !error_.empty()) return error_;
    return "connection closed";
  }

  static void onDeadline(lws_sorted_usec_list_t* sul) {
    // Timers run at the start of a service pass, which then goes on to wait
    // for the sockets: wake that wait so the connect loop sees the deadline.
    LwsWebSocket* self = reinterpret_cast<Wake*>(sul)->self;
    self->timedOut_ = true;
    lws_cancel_service(self->ctx_);
  }

  static int callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t len) {
    auto* self = static_cast<LwsWebSocket*>(lws_context_user(lws_get_context(wsi)));
    if (!self) return 0;
    return self->handle(wsi, reason, in, len);
  }

  int handle(lws* wsi, lws_callback_reasons reason, void* in, size_t len) {
    switch (reason) {
      case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        error_ = in && len ? std::string(static_cast<const char*>(in), strnlen(static_cast<const char*>(in), len))
                           : (in ? std::string(static_cast<const char*>(in)) : std::string());
        if (error_.empty()) error_ = "cannot connect to " + address_.hostHeader;
        state_ = State::Failed;
        wsi_ = nullptr;
        break;
      case LWS_CALLBACK_CLIENT_ESTABLISHED:
        wsi_ = wsi;
        state_ = State::Open;
        established_ = true;
        break;
      case LWS_CALLBACK_CLIENT_RECEIVE: {
        if (!inMessage_) {
          inMessage_ = true;
          binary_ = lws_frame_is_binary(wsi);
          partial_.clear();
        }
        if (!binary_) {
          if (partial_.size() + len > kMaxMessage) {
            tooLarge_ = true;
            error_ = kMessageTooLarge;
            state_ = State::Failed;
            partial_.clear();
            partial_.shrink_to_fit();
            return -1;  // drop the connection
          }
          partial_.append(static_cast<const char*>(in), len);
        }
        if (lws_is_final_fragment(wsi) && !lws_remaining_packet_payload(wsi)) {
          if (!binary_) inbox_.push_back(std::move(partial_));
          partial_.clear();
          inMessage_ = false;
        }
        break;
      }
      case LWS_CALLBACK_CLIENT_WRITEABLE: {
        if (closing_) return -1;
        if (outbox_.empty()) break;
        std::string& text = outbox_.front();
        std::string buf(LWS_PRE + text.size(), '\0');
        std::memcpy(buf.data() + LWS_PRE, text.data(), text.size());
        int n = lws_write(wsi, reinterpret_cast<unsigned char*>(buf.data() + LWS_PRE), text.size(), LWS_WRITE_TEXT);
        if (n < static_cast<int>(text.size())) {
          error_ = "cannot send on the connection";
          state_ = State::Failed;
          return -1;
        }
        outbox_.pop_front();
        if (!outbox_.empty()) lws_callback_on_writable(wsi);
        break;
      }
      case LWS_CALLBACK_CLIENT_CLOSED:
        if (state_ != State::Failed) state_ = State::Closed;
        partial_.clear();
        wsi_ = nullptr;
        break;
      case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == wsi_) wsi_ = nullptr;
        if (state_ == State::Open || state_ == State::Connecting) state_ = State::Closed;
        break;
      default:
        break;
    }
    return 0;
  }
};

}  // namespace

std::unique_ptr<WebSocket> lwsWebSocket() { return std::make_unique<LwsWebSocket>(); }

}  // namespace tw
