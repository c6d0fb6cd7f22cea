#pragma once
// A loopback WebSocket server for the stream tests, speaking the protocol
// byte by byte so tests can also misbehave on purpose: answer nothing, cut a
// message in half, send oversized or fragmented messages. Binds 127.0.0.1 on
// a free port. One thread per connection.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "support/loopback_socket.h"

namespace tw::test {

class CryptoWsServer {
 public:
  // On a free port, or on port (a server that comes back where it was).
  explicit CryptoWsServer(int port = 0);
  ~CryptoWsServer();

  int port() const { return port_; }
  // "ws://127.0.0.1:<port>"
  std::string url() const;

  // When silent, connections are accepted but the handshake is never answered.
  void setSilent(bool silent) { silent_ = silent; }
  // Bytes written in the same send as each handshake answer, so that the
  // client reads them together with the answer (as a server that speaks
  // first can make it do); empty for none.
  void setGreeting(std::string bytes);
  // Called on the connection's thread for each text message a client sends;
  // the returned texts are sent back on that connection.
  void onText(std::function<std::vector<std::string>(const std::string& msg)> fn);

  // Completed handshakes so far, and the request target ("/stream?streams=...") of each.
  int handshakes();
  std::vector<std::string> targets();
  // Text messages received from clients, in order.
  std::vector<std::string> received();
  // Connections open now (handshake done, not yet closed).
  int openCount();
  // Waits in real time for the counts to reach n.
  bool waitForHandshakes(int n, Millis timeout = Millis{5000});
  bool waitForReceived(int n, Millis timeout = Millis{5000});
  bool waitForOpen(int n, Millis timeout = Millis{5000});

  // Sends a text message to every open connection; with fragment > 0, in
  // frames of at most that many bytes.
  void sendAll(const std::string& text, size_t fragment = 0);
  // Sends the first part of a text frame that announces more bytes than are
  // sent, then drops the connection.
  void sendHalfAndDrop();
  // Drops every open connection without a closing handshake.
  void dropAll();
  // Writes bytes as they are to every open connection: frames that break
  // the protocol.
  void sendRawAll(const std::string& bytes);
  // The start of a frame header: opcode, with fin and the reserved bits.
  static std::string frameStart(int opcode, bool fin, int reservedBits, size_t length);

 private:
  struct Conn {
    loopback::Socket socket = loopback::kNoSocket;
    std::mutex writeMu;
    bool open = false;
    std::thread thread;
  };

  int port_ = 0;
  loopback::Socket listener_;
  std::atomic<bool> silent_{false};
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;

  std::mutex mu_;
  std::condition_variable cv_;
  std::list<std::shared_ptr<Conn>> conns_;
  std::vector<std::string> targets_;
  std::vector<std::string> received_;
  std::function<std::vector<std::string>(const std::string&)> onText_;
  std::string greeting_;

  void acceptLoop();
  void serve(std::shared_ptr<Conn> conn);
  bool writeFrame(Conn& c, int opcode, std::string_view payload, bool fin = true);
  std::vector<std::shared_ptr<Conn>> openConns();
  template <typename P>
  bool waitFor(Millis timeout, P pred);
};

// SHA-1 and base64 as the handshake needs them.
std::string sha1(std::string_view data);
std::string base64(std::string_view data);

}  // namespace tw::test
