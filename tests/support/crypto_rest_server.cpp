#include "support/crypto_rest_server.h"

#include <httplib.h>

#include "support/loopback_http.h"

namespace tw::test {

CoinbaseRestServer::CoinbaseRestServer() : server_(std::make_unique<httplib::Server>()) {
  auto handler = [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mu_);
    ++hits_[req.path];
    auto it = bodies_.find(req.path);
    if (it == bodies_.end()) {
      res.status = 404;
      res.set_content("{\"message\":\"NotFound\"}", "application/json");
      return;
    }
    res.set_content(it->second, "application/json");
  };
  server_->Get(".*", handler);
  port_ = serveOnLoopback(*server_, thread_);
}

CoinbaseRestServer::~CoinbaseRestServer() {
  stopServing(*server_, thread_);
}

std::string CoinbaseRestServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void CoinbaseRestServer::setBody(const std::string& path, std::string body) {
  std::lock_guard lock(mu_);
  bodies_[path] = std::move(body);
}

int CoinbaseRestServer::hits(const std::string& path) {
  std::lock_guard lock(mu_);
  return hits_[path];
}

}  // namespace tw::test
