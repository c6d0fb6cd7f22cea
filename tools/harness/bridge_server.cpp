#include "tools/harness/bridge_server.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/page_bridge.h"
#include "platform/page_policy.h"
#include "tools/harness/bridge_protocol.h"
#include "tools/harness/content_type.h"

namespace tw::harness {

namespace {

constexpr size_t kChunk = 16 * 1024;

// lws keeps one zeroed block of this per connection.
struct Session {
  uint64_t page;         // a WebSocket page's number; 0 for plain HTTP
  std::string* body;     // the HTTP answer being written
  size_t sent;
  std::string* partial;  // a WebSocket message still arriving in fragments
};

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
  auto* ctx = lws_get_context(wsi);
  auto* server = ctx ? static_cast<BridgeServer*>(lws_context_user(ctx)) : nullptr;
  if (!server) return lws_callback_http_dummy(wsi, reason, user, in, len);
  return server->onCallback(wsi, static_cast<int>(reason), user, in, len);
}

const lws_protocols protocols[] = {
    {"tickwell-bridge", callback, sizeof(Session), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

std::string header(lws* wsi, lws_token_indexes token) {
  int n = lws_hdr_total_length(wsi, token);
  if (n <= 0) return {};
  std::string value(static_cast<size_t>(n) + 1, '\0');
  int got = lws_hdr_copy(wsi, value.data(), n + 1, token);
  value.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return value;
}

}  // namespace

BridgeServer::BridgeServer(ServerConfig config) : config_(std::move(config)) {}

Result<std::unique_ptr<BridgeServer>> BridgeServer::start(ServerConfig config) {
  std::unique_ptr<BridgeServer> server(new BridgeServer(std::move(config)));
  lws_set_log_level(LLL_ERR, nullptr);

  lws_context_creation_info info;
  std::memset(&info, 0, sizeof info);
  info.options = LWS_SERVER_OPTION_EXPLICIT_VHOSTS | LWS_SERVER_OPTION_DISABLE_IPV6;
  info.user = server.get();
  server->ctx_ = lws_create_context(&info);
  if (!server->ctx_) return fail("cannot start the network library");

  lws_context_creation_info vhost;
  std::memset(&vhost, 0, sizeof vhost);
  vhost.options = LWS_SERVER_OPTION_DISABLE_IPV6;
  vhost.port = server->config_.port;
  vhost.iface = "127.0.0.1";  // loopback only
  vhost.protocols = protocols;
  vhost.vhost_name = "tickwell-harness";
  lws_vhost* vh = lws_create_vhost(server->ctx_, &vhost);
  if (!vh) {
    lws_context_destroy(server->ctx_);
    server->ctx_ = nullptr;
    return fail("cannot listen on 127.0.0.1:" + std::to_string(server->config_.port));
  }
  server->port_ = lws_get_vhost_listen_port(vh);
  server->runner_ = std::make_unique<CallRunner>();
  server->service_ = std::thread([s = server.get()] {
    while (!s->stopping_.load()) lws_service(s->ctx_, 0);
  });
  return server;
}

BridgeServer::~BridgeServer() { stop(); }

void BridgeServer::stop() {
  if (!ctx_) return;
  stopping_ = true;
  lws_cancel_service(ctx_);
  if (service_.joinable()) service_.join();
  // Calls in progress finish; their answers go nowhere.
  {
    std::lock_guard lock(m_);
    closed_ = true;
  }
  runner_.reset();
  lws_context_destroy(ctx_);  // closes every connection (callbacks run here)
  ctx_ = nullptr;
}

void BridgeServer::enqueue(uint64_t page, std::string text) {
  std::lock_guard lock(m_);
  if (closed_) return;
  auto it = pages_.find(page);
  if (it == pages_.end()) return;  // the page has gone
  it->second.out.push_back(std::move(text));
  lws_cancel_service(ctx_);  // the network thread asks for writable pages
}

void BridgeServer::sendEvent(const std::string& event, const Json& data, const std::string& window) {
  std::string text = eventMessage(event, data);
  std::lock_guard lock(m_);
  if (closed_) return;
  bool any = false;
  for (auto& [id, page] : pages_) {
    if (!eventReaches(window, page.window)) continue;
    page.out.push_back(text);
    any = true;
  }
  if (any) lws_cancel_service(ctx_);
}

bool BridgeServer::originAllowed(const std::string& origin) const {
  // Browsers send the page's origin: only our own pages may drive the bridge,
  // never another web site the same browser has open. Programs send none.
  if (origin.empty()) return true;
  std::string port = std::to_string(port_);
  return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}

void BridgeServer::onMessage(uint64_t page, const std::string& text) {
  ClientMessage msg = parseClientMessage(text);
  switch (msg.kind) {
    case ClientMessage::Kind::Window: {
      std::lock_guard lock(m_);
      if (auto it = pages_.find(page); it != pages_.end()) it->second.window = msg.name;
      return;
    }
    case ClientMessage::Kind::Call:
      runner_->post(page, [this, page, id = msg.id, name = msg.name, args = msg.args] {
        enqueue(page, answerMessage(id, config_.call(name, args)));
      });
      return;
    case ClientMessage::Kind::Invalid:
      // Answer what can be answered; a message without an id has no one to tell.
      if (!msg.id.is_null()) enqueue(page, answerMessage(msg.id, fail(msg.error)));
      return;
  }
}

int BridgeServer::onCallback(lws* wsi, int reasonInt, void* user, void* in, size_t len) {
  auto reason = static_cast<lws_callback_reasons>(reasonInt);
  auto* s = static_cast<Session*>(user);
  switch (reason) {
    // ---- the pages over HTTP ----
    case LWS_CALLBACK_HTTP: {
      std::string path = in ? static_cast<const char*>(in) : "/";
      if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0) {
        lws_return_http_status(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED, nullptr);
        return lws_http_transaction_completed(wsi) ? -1 : 0;
      }
      auto body = config_.assets ? config_.assets(path) : std::nullopt;
      if (!body) {
        lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr);
        return lws_http_transaction_completed(wsi) ? -1 : 0;
      }
      std::string type = contentType(path == "/" ? "/index.html" : path);
      unsigned char buf[LWS_PRE + 1024];
      unsigned char *start = buf + LWS_PRE, *p = start, *end = buf + sizeof buf - 1;
      static const char noStore[] = "no-store";
      const std::string policy = kPageContentSecurityPolicy;
      if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, type.c_str(), body->size(), &p, end) ||
          lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("cache-control:"),
                                      reinterpret_cast<const unsigned char*>(noStore), sizeof noStore - 1, &p, end) ||
          lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("content-security-policy:"),
                                      reinterpret_cast<const unsigned char*>(policy.data()),
                                      static_cast<int>(policy.size()), &p, end) ||
          lws_finalize_write_http_header(wsi, start, &p, end))
        return 1;
      delete s->body;
      s->body = new std::string(std::move(*body));
      s->sent = 0;
      lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_HTTP_WRITEABLE: {
      if (!s || !s->body) return 0;
      size_t left = s->body->size() - s->sent;
      size_t n = std::min(left, kChunk);
      std::vector<unsigned char> buf(LWS_PRE + n + 1);
      std::memcpy(buf.data() + LWS_PRE, s->body->data() + s->sent, n);
      auto mode = n == left ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP;
      if (lws_write(wsi, buf.data() + LWS_PRE, n, mode) != static_cast<int>(n)) return -1;
      s->sent += n;
      if (s->sent < s->body->size()) {
        lws_callback_on_writable(wsi);
        return 0;
      }
      delete s->body;
      s->body = nullptr;
      return lws_http_transaction_completed(wsi) ? -1 : 0;
    }
    case LWS_CALLBACK_CLOSED_HTTP:
      if (s) {
        delete s->body;
        s->body = nullptr;
      }
      break;

    // ---- the bridge over WebSocket ----
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
      if (header(wsi, WSI_TOKEN_GET_URI) != "/bridge") return 1;
      if (!originAllowed(header(wsi, WSI_TOKEN_ORIGIN))) return 1;
      return 0;
    }
    case LWS_CALLBACK_ESTABLISHED: {
      std::lock_guard lock(m_);
      s->page = nextPage_++;
      pages_[s->page].wsi = wsi;
      return 0;
    }
    case LWS_CALLBACK_RECEIVE: {
      if (!s->partial) s->partial = new std::string;
      // Past the bridge's cap the rest of a message is dropped: it is then
      // refused as too large, and answered from the id at its start.
      if (s->partial->size() <= kMaxBridgeMessage) s->partial->append(static_cast<const char*>(in), len);
      if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0) return 0;
      std::string text = std::move(*s->partial);
      delete s->partial;
      s->partial = nullptr;
      onMessage(s->page, text);
      return 0;
    }
    case LWS_CALLBACK_SERVER_WRITEABLE: {
      std::string text;
      bool more = false;
      {
        std::lock_guard lock(m_);
        auto it = pages_.find(s->page);
        if (it == pages_.end() || it->second.out.empty()) return 0;
        text = std::move(it->second.out.front());
        it->second.out.pop_front();
        more = !it->second.out.empty();
      }
      std::vector<unsigned char> buf(LWS_PRE + text.size() + 1);
      std::memcpy(buf.data() + LWS_PRE, text.data(), text.size());
      if (lws_write(wsi, buf.data() + LWS_PRE, text.size(), LWS_WRITE_TEXT) < static_cast<int>(text.size()))
        return -1;
      if (more) lws_callback_on_writable(wsi);
      return 0;
    }
    case LWS_CALLBACK_CLOSED: {
      delete s->partial;
      s->partial = nullptr;
      std::lock_guard lock(m_);
      pages_.erase(s->page);
      return 0;
    }
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED: {
      // Another thread queued answers or events: ask to write them.
      std::lock_guard lock(m_);
      for (auto& [id, page] : pages_)
        if (!page.out.empty() && page.wsi) lws_callback_on_writable(page.wsi);
      return 0;
    }
    default:
      break;
  }
  return lws_callback_http_dummy(wsi, reason, user, in, len);
}

}  // namespace tw::harness
