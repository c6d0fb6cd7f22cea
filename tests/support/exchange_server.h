#pragma once
// A loopback HTTP server (127.0.0.1, a free port) that answers GET and POST
// requests with fixture bodies by path, and records every request target, so
// tests reach exchanges, chart services and the service endpoint through the
// program's real HTTP client.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tw::test {

struct Answer {
  int status = 200;
  std::string body;
};

class ExchangeServer {
 public:
  ExchangeServer();
  ~ExchangeServer();
  ExchangeServer(const ExchangeServer&) = delete;
  ExchangeServer& operator=(const ExchangeServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base() const;

  // Answers requests whose path (before "?") is path.
  void on(const std::string& path, std::string body, int status = 200);
  // Answers with a function of the whole request target ("/path?query").
  void on(const std::string& path, std::function<Answer(const std::string& target)> fn);
  // Removes every answer; unknown paths get 404.
  void clear();

  // Request targets in arrival order, and the bodies of POST requests.
  std::vector<std::string> targets() const;
  std::vector<std::string> posted() const;
  // The value of a header of the last request to path ("" when none).
  std::string lastHeader(const std::string& path, const std::string& name) const;
  int count(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, std::function<Answer(const std::string&)>> answers_;
  std::vector<std::string> targets_, posted_;
  std::map<std::string, std::map<std::string, std::string>> headers_;
};

// A base address on which nothing listens (a port that was just free).
std::string unreachableBase();

}  // namespace tw::test
