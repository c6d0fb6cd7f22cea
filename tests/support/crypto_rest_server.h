#pragma once
// A loopback server for the Coinbase REST paths ("/products",
// "/products/stats", "/currencies").
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace tw::test {

class CoinbaseRestServer {
 public:
  CoinbaseRestServer();
  ~CoinbaseRestServer();
  // "http://127.0.0.1:<port>"
  std::string url() const;
  // The body served for a path (status 200, JSON); a path without a body answers 404.
  void setBody(const std::string& path, std::string body);
  // How many requests a path has had.
  int hits(const std::string& path);

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> hits_;
};

}  // namespace tw::test
