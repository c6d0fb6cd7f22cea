#include "message_server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "support/loopback_http.h"

namespace tw::test {

namespace {

using nlohmann::json;

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A new secret-looking path segment: letters and digits, 40 long.
std::string tokenFor(int n) {
  std::string out;
  unsigned x = 2654435761u * static_cast<unsigned>(n) + 12345u;
  const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int i = 0; i < 40; ++i) {
    x = x * 1103515245u + 12345u;
    out += chars[(x >> 16) % 62];
  }
  return out;
}

}  // namespace

MessageServer::MessageServer() : server_(std::make_unique<httplib::Server>()) {
  auto onRequest = [this](const httplib::Request& req, httplib::Response& res) {
    Reply r = handle(req.path, req.get_header_value("Content-Type"), req.body);
    res.status = r.status;
    for (const auto& [k, v] : r.headers) res.set_header(k, v);
    if (!r.body.empty() || r.status != 204) res.set_content(r.body, r.contentType);
  };
  server_->Post(".*", onRequest);
  server_->Get(".*", onRequest);
  port_ = serveOnLoopback(*server_, thread_);
}

MessageServer::~MessageServer() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  stopped_.notify_all();
  stopServing(*server_, thread_);
}

std::string MessageServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void MessageServer::addBot(const std::string& token, const std::string& chatId) {
  std::lock_guard lock(mu_);
  bots_[token] = chatId;
}

std::string MessageServer::addDiscordHook() {
  std::lock_guard lock(mu_);
  int n = next_++;
  std::string path = "/api/webhooks/" + std::to_string(1200000000000000000LL + n) + "/" + tokenFor(n);
  discord_.push_back(path);
  return base() + path;
}

std::string MessageServer::addSlackHook() {
  std::lock_guard lock(mu_);
  int n = next_++;
  std::string path = "/services/T0001/B000" + std::to_string(n) + "/" + tokenFor(n).substr(0, 24);
  slack_.push_back(path);
  return base() + path;
}

std::string MessageServer::addPlainHook() {
  std::lock_guard lock(mu_);
  int n = next_++;
  std::string path = "/hook/" + tokenFor(n);
  plain_.push_back(path);
  return base() + path;
}

void MessageServer::setAccountEmail(const std::string& email) {
  std::lock_guard lock(mu_);
  email_ = email;
}

void MessageServer::rateLimit(const std::string& prefix, int seconds) {
  std::lock_guard lock(mu_);
  faults_[prefix] = Fault{Fault::RateLimit, 429, seconds, "", ""};
}

void MessageServer::answer(const std::string& prefix, int status, const std::string& body,
                           const std::string& contentType) {
  std::lock_guard lock(mu_);
  faults_[prefix] = Fault{Fault::Fixed, status, 0, body, contentType};
}

void MessageServer::hang(const std::string& prefix) {
  std::lock_guard lock(mu_);
  faults_[prefix] = Fault{Fault::Hang, 0, 0, "", ""};
}

void MessageServer::redirect(const std::string& prefix, int status, const std::string& location) {
  std::lock_guard lock(mu_);
  faults_[prefix] = Fault{Fault::Redirect, status, 0, location, ""};
}

void MessageServer::clearFaults() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

std::vector<Received> MessageServer::received() const {
  std::lock_guard lock(mu_);
  return received_;
}

std::vector<Received> MessageServer::receivedAt(const std::string& prefix) const {
  std::lock_guard lock(mu_);
  std::vector<Received> out;
  for (const auto& r : received_)
    if (startsWith(r.path, prefix)) out.push_back(r);
  return out;
}

std::string MessageServer::lastHeader(const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = lastHeaders_.find(name);
  return it == lastHeaders_.end() ? "" : it->second;
}

MessageServer::Reply MessageServer::handle(const std::string& path, const std::string& contentType,
                                           const std::string& body) {
  std::unique_lock lock(mu_);
  received_.push_back({path, contentType, body});
  lastHeaders_["Content-Type"] = contentType;
  for (const auto& [prefix, fault] : faults_) {
    if (!startsWith(path, prefix)) continue;
    switch (fault.kind) {
      case Fault::RateLimit:
        return rateLimited(path, fault.seconds);
      case Fault::Fixed:
        return Reply{fault.status, fault.body, fault.contentType, {}};
      case Fault::Hang:
        stopped_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
        return Reply{503, "", "text/plain", {}};
      case Fault::Redirect:
        return Reply{fault.status, "", "text/plain", {{"Location", fault.body}}};
    }
  }
  if (startsWith(path, "/bot")) return telegram(path, body);
  if (startsWith(path, "/api/webhooks/")) return discord(path, body);
  if (startsWith(path, "/services/")) return slack(path, body);
  if (path == "/api/notify") return notify(body);
  for (const auto& p : plain_)
    if (p == path) return Reply{200, "", "text/plain", {}};
  return Reply{404, "404 page not found", "text/plain", {}};
}

// The Bot API: "/bot<token>/sendMessage" with a JSON body; every answer is
// {"ok": ..., ...} with the HTTP status mirrored in "error_code".
MessageServer::Reply MessageServer::telegram(const std::string& path, const std::string& body) {
  auto error = [](int code, const std::string& description) {
    json j = {{"ok", false}, {"error_code", code}, {"description", description}};
    return Reply{code, j.dump(), "application/json", {}};
  };
  const std::string tail = "/sendMessage";
  if (path.size() <= 4 + tail.size() || path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
    return error(404, "Not Found");
  const std::string token = path.substr(4, path.size() - 4 - tail.size());
  auto bot = bots_.find(token);
  if (bot == bots_.end()) return error(401, "Unauthorized");
  json msg = json::parse(body, nullptr, false);
  if (!msg.is_object()) return error(400, "Bad Request: message text is empty");
  std::string chat = msg.contains("chat_id") && msg["chat_id"].is_string() ? msg["chat_id"].get<std::string>()
                     : msg.contains("chat_id") && msg["chat_id"].is_number_integer()
                         ? std::to_string(msg["chat_id"].get<long long>())
                         : "";
  if (chat.empty()) return error(400, "Bad Request: chat_id is empty");
  if (chat != bot->second) return error(400, "Bad Request: chat not found");
  if (!msg.contains("text") || !msg["text"].is_string() || msg["text"].get<std::string>().empty())
    return error(400, "Bad Request: message text is empty");
  json ok = {{"ok", true},
             {"result",
              {{"message_id", next_++},
               {"from", {{"id", 7000000001LL}, {"is_bot", true}, {"first_name", "Alerts"}}},
               {"chat", {{"id", chat}, {"type", "private"}}},
               {"date", 1800000000},
               {"text", msg["text"]}}}};
  return Reply{200, ok.dump(), "application/json", {}};
}

// An incoming webhook: 204 and no body when posted; JSON errors with a code.
MessageServer::Reply MessageServer::discord(const std::string& path, const std::string& body) {
  auto error = [](int status, const std::string& message, int code) {
    json j = {{"message", message}, {"code", code}};
    return Reply{status, j.dump(), "application/json", {}};
  };
  if (std::find(discord_.begin(), discord_.end(), path) == discord_.end())
    return error(404, "Unknown Webhook", 10015);
  json msg = json::parse(body, nullptr, false);
  if (!msg.is_object()) return error(400, "The request body contains invalid JSON.", 50109);
  if (!msg.contains("content") || !msg["content"].is_string() || msg["content"].get<std::string>().empty())
    return error(400, "Cannot send an empty message", 50006);
  // allowed_mentions: an object whose "parse" lists only these kinds.
  if (msg.contains("allowed_mentions")) {
    const json& allowed = msg["allowed_mentions"];
    bool valid = allowed.is_object() && (!allowed.contains("parse") || allowed["parse"].is_array());
    if (valid && allowed.contains("parse"))
      for (const json& kind : allowed["parse"])
        valid = valid && kind.is_string() &&
                (kind == "roles" || kind == "users" || kind == "everyone");
    if (!valid) return error(400, "Invalid Form Body", 50035);
  }
  return Reply{204, "", "", {}};
}

// An incoming webhook: "ok" as text when posted; errors are short texts.
MessageServer::Reply MessageServer::slack(const std::string& path, const std::string& body) {
  auto text = [](int status, const std::string& t) { return Reply{status, t, "text/html", {}}; };
  if (std::find(slack_.begin(), slack_.end(), path) == slack_.end()) return text(404, "no_service");
  json msg = json::parse(body, nullptr, false);
  if (!msg.is_object()) return text(400, "invalid_payload");
  if (!msg.contains("text") || !msg["text"].is_string() || msg["text"].get<std::string>().empty())
    return text(400, "no_text");
  return text(200, "ok");
}

// The service endpoint: {"id", "subject", "text"} in, {"ok", "email"} or
// {"error"} out.
MessageServer::Reply MessageServer::notify(const std::string& body) {
  auto error = [](int status, const std::string& text) {
    return Reply{status, json{{"error", text}}.dump(), "application/json", {}};
  };
  json msg = json::parse(body, nullptr, false);
  if (!msg.is_object()) return error(400, "bad request");
  for (const char* key : {"id", "subject", "text"})
    if (!msg.contains(key) || !msg[key].is_string() || msg[key].get<std::string>().empty())
      return error(400, "bad request");
  if (msg["id"].get<std::string>().size() != 32) return error(400, "bad request");
  if (email_.empty()) return error(404, "No account is linked to this computer yet.");
  return Reply{200, json{{"ok", true}, {"email", email_}}.dump(), "application/json", {}};
}

// Too many requests, in each service's own form.
MessageServer::Reply MessageServer::rateLimited(const std::string& path, int seconds) {
  Reply r;
  r.status = 429;
  r.headers["Retry-After"] = std::to_string(seconds);
  if (startsWith(path, "/bot")) {
    r.body = json{{"ok", false},
                  {"error_code", 429},
                  {"description", "Too Many Requests: retry after " + std::to_string(seconds)},
                  {"parameters", {{"retry_after", seconds}}}}
                 .dump();
  } else if (startsWith(path, "/api/webhooks/")) {
    r.body = json{{"message", "You are being rate limited."}, {"retry_after", seconds}, {"global", false}}.dump();
    r.headers["X-RateLimit-Limit"] = "5";
    r.headers["X-RateLimit-Remaining"] = "0";
    r.headers["X-RateLimit-Reset-After"] = std::to_string(seconds);
  } else if (startsWith(path, "/services/")) {
    r.body = "rate_limited";
    r.contentType = "text/html";
  } else if (path == "/api/notify") {
    r.body = json{{"error", "Too many emails — try again in a few minutes."}}.dump();
  } else {
    r.body = "Too Many Requests";
    r.contentType = "text/plain";
  }
  return r;
}

}  // namespace tw::test
