/*
 * Wraps the blocking TCP calls of both platforms behind one Socket type, so callers work with
 * kNoSocket and plain return values. Platform differences stay mostly in the constants and helpers
 * at the top, and accepting, receiving and sending retry after an interrupting signal. Outside
 * SilentServer a socket is a plain number without an owner: whoever gets one has to close it.
 */
#include "support/loopback_socket.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tw::test {
namespace loopback {
namespace {

#if defined(_WIN32)
using Native = SOCKET;
constexpr int kNoSignal = 0;  // Windows raises no signal for a closed peer
constexpr int kShutBoth = SD_BOTH;
bool interrupted() { return false; }
void start() {
  // A function-local static starts Winsock once, on the first socket made, even when threads race.
  static const bool started = [] {
    WSADATA wsa;
    return WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
  }();
  (void)started;
}
#else
using Native = int;
// Without it, a send to a peer that has closed would raise SIGPIPE and by default end the test
// process.
constexpr int kNoSignal = MSG_NOSIGNAL;
constexpr int kShutBoth = SHUT_RDWR;
bool interrupted() { return errno == EINTR; }
void start() {}
#endif

Native native(Socket s) { return static_cast<Native>(s); }
Socket wrap(Native s) { return s == static_cast<Native>(kNoSocket) ? kNoSocket : static_cast<Socket>(s); }

Socket newSocket() {
  start();
#if defined(_WIN32)
  return wrap(::socket(AF_INET, SOCK_STREAM, 0));
#else
  // Programs that a test process executes do not inherit the socket.
  return wrap(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
#endif
}

sockaddr_in loopbackAddress(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

}  // namespace

Socket bindTo(int port, int& bound) {
  Socket s = newSocket();
  if (s == kNoSocket) return s;
  int one = 1;
  ::setsockopt(native(s), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one);
  sockaddr_in addr = loopbackAddress(port);
  socklen_t len = sizeof addr;
  // Port 0 lets the system choose, so getsockname must read the real port back. bound stays
  // untouched on failure, which refusedPort() uses for its fallback.
  if (::bind(native(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(native(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    close(s);
    return kNoSocket;
  }
  bound = ntohs(addr.sin_port);
  return s;
}

Socket listenOn(int port, int& bound) {
  Socket s = bindTo(port, bound);
  if (s != kNoSocket && ::listen(native(s), 64) != 0) {
    close(s);
    return kNoSocket;
  }
  return s;
}

Socket acceptFrom(Socket listener) {
  for (;;) {
    Socket s = wrap(::accept(native(listener), nullptr, nullptr));
    if (s != kNoSocket || !interrupted()) return s;
  }
}

Socket connectTo(int port) {
  Socket s = newSocket();
  if (s == kNoSocket) return s;
  sockaddr_in addr = loopbackAddress(port);
  if (::connect(native(s), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(s);
    return kNoSocket;
  }
  return s;
}

long receive(Socket s, void* buf, std::size_t n) {
  for (;;) {
    long got = ::recv(native(s), static_cast<char*>(buf), static_cast<int>(n), 0);
    if (got >= 0 || !interrupted()) return got;
  }
}

bool receiveAll(Socket s, void* buf, std::size_t n) {
  auto* p = static_cast<char*>(buf);
  while (n > 0) {
    // One receive may bring only part: of 10 bytes 4 may come first, and the loop asks for the
    // other 6. An end before n bytes is a failure.
    long got = receive(s, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

bool sendAll(Socket s, std::string_view data) {
  while (!data.empty()) {
    long n = ::send(native(s), data.data(), static_cast<int>(data.size()), kNoSignal);
    if (n <= 0) {
      // Nothing was sent, so the same data is tried again.
      if (n < 0 && interrupted()) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void shutdownBoth(Socket s) { ::shutdown(native(s), kShutBoth); }

void close(Socket s) {
  if (s == kNoSocket) return;
#if defined(_WIN32)
  ::closesocket(native(s));
#else
  ::close(native(s));
#endif
}

}  // namespace loopback

SilentServer::SilentServer() : socket_(loopback::listenOn(0, port_)) {}

SilentServer::~SilentServer() { loopback::close(socket_); }

int refusedPort() {
  int port = 9;  // discard: closed on loopback when no port could be had
  // close ignores kNoSocket, so after a failed bind port simply stays 9.
  loopback::close(loopback::bindTo(0, port));  // bound, never listened: refused
  return port;
}

}  // namespace tw::test
