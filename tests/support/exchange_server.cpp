#include "exchange_server.h"

#include <httplib.h>

#include <algorithm>

#include "support/loopback_socket.h"
#include "support/loopback_http.h"

namespace tw::test {

ExchangeServer::ExchangeServer() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    std::function<Answer(const std::string&)> fn;
    {
      std::lock_guard lock(mu_);
      targets_.push_back(req.target);
      if (req.method == "POST") posted_.push_back(req.body);
      auto& h = headers_[req.path];
      h.clear();
      for (const auto& [k, v] : req.headers) h[k] = v;
      auto it = answers_.find(req.path);
      if (it != answers_.end()) fn = it->second;
    }
    Answer a = fn ? fn(req.target) : Answer{404, "{\"message\":\"not found\"}"};
    res.status = a.status;
    res.set_content(a.body, "application/json; charset=utf-8");
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  port_ = serveOnLoopback(*server_, thread_);
}

ExchangeServer::~ExchangeServer() {
  stopServing(*server_, thread_);
}

std::string ExchangeServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void ExchangeServer::on(const std::string& path, std::string body, int status) {
  on(path, [body = std::move(body), status](const std::string&) { return Answer{status, body}; });
}

void ExchangeServer::on(const std::string& path, std::function<Answer(const std::string&)> fn) {
  std::lock_guard lock(mu_);
  answers_[path] = std::move(fn);
}

void ExchangeServer::clear() {
  std::lock_guard lock(mu_);
  answers_.clear();
}

std::vector<std::string> ExchangeServer::targets() const {
  std::lock_guard lock(mu_);
  return targets_;
}

std::vector<std::string> ExchangeServer::posted() const {
  std::lock_guard lock(mu_);
  return posted_;
}

std::string ExchangeServer::lastHeader(const std::string& path, const std::string& name) const {
  std::lock_guard lock(mu_);
  auto it = headers_.find(path);
  if (it == headers_.end()) return "";
  auto h = it->second.find(name);
  return h == it->second.end() ? "" : h->second;
}

int ExchangeServer::count(const std::string& path) const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count_if(targets_.begin(), targets_.end(), [&](const std::string& t) {
    return t.substr(0, t.find('?')) == path;
  }));
}

std::string unreachableBase() { return "http://127.0.0.1:" + std::to_string(refusedPort()); }

}  // namespace tw::test
