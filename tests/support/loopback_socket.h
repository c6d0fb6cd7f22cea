#pragma once
// The few TCP calls the loopback servers make, on POSIX sockets or Winsock,
// and the two peers made of nothing else: one that never answers and a port
// that refuses. Everything is on 127.0.0.1.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tw::test {

namespace loopback {
using Socket = std::intptr_t;
constexpr Socket kNoSocket = -1;

// A socket bound to 127.0.0.1:port (0: a free one); bound gets the port.
Socket bindTo(int port, int& bound);
// bindTo and listen.
Socket listenOn(int port, int& bound);
// Blocks for the next connection; kNoSocket when the listener fails.
Socket acceptFrom(Socket listener);
// A connection to 127.0.0.1:port; kNoSocket when refused.
Socket connectTo(int port);
// Bytes received (> 0), 0 at the peer's end, < 0 on an error.
long receive(Socket s, void* buf, std::size_t n);
bool receiveAll(Socket s, void* buf, std::size_t n);
bool sendAll(Socket s, std::string_view data);
// Ends both directions: a read blocked on the socket returns.
void shutdownBoth(Socket s);
void close(Socket s);
}  // namespace loopback

// Listens but never accepts: connections complete in the kernel and then
// hear nothing.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  // In this order: the socket's initialiser sets the port.
  int port_ = 0;
  loopback::Socket socket_ = loopback::kNoSocket;
};

// A port with nothing listening on it: connections are refused.
int refusedPort();

}  // namespace tw::test
