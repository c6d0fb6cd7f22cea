#pragma once
// A loopback HTTPS server, for the checks of certificate verification. Built
// where cpp-httplib has its TLS side (OpenSSL), i.e. not in the Windows build.
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace tw::test {

// An HTTPS server on 127.0.0.1 with a self-signed certificate; answers
// every GET with 200 "ok".
class SelfSignedTlsServer {
 public:
  SelfSignedTlsServer();
  ~SelfSignedTlsServer();
  int port() const { return port_; }

 private:
  std::string dir_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace tw::test
