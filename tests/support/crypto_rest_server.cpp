#include "support/crypto_rest_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
}

CoinbaseRestServer::~CoinbaseRestServer() {
  server_->stop();
  thread_.join();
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

namespace {
int boundSocket(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port = ntohs(addr.sin_port);
  return fd;
}
}  // namespace

SilentServer::SilentServer() {
  fd_ = boundSocket(port_);
  ::listen(fd_, 64);
}

SilentServer::~SilentServer() { ::close(fd_); }

int refusedPort() {
  int port = 0;
  int fd = boundSocket(port);
  ::close(fd);  // bound, never listened: connections are refused
  return port;
}

}  // namespace tw::test
