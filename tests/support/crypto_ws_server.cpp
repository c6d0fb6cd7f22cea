#include "support/crypto_ws_server.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace tw::test {
namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string frameHeader(int opcode, size_t length, bool fin) {
  std::string h;
  h += static_cast<char>((fin ? 0x80 : 0) | opcode);
  if (length < 126) {
    h += static_cast<char>(length);
  } else if (length < 65536) {
    h += static_cast<char>(126);
    h += static_cast<char>(length >> 8);
    h += static_cast<char>(length & 0xFF);
  } else {
    h += static_cast<char>(127);
    for (int i = 7; i >= 0; --i) h += static_cast<char>((static_cast<uint64_t>(length) >> (8 * i)) & 0xFF);
  }
  return h;
}

}  // namespace

std::string sha1(std::string_view data) {
  uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string msg(data);
  uint64_t bits = static_cast<uint64_t>(data.size()) * 8;
  msg += static_cast<char>(0x80);
  while (msg.size() % 64 != 56) msg += '\0';
  for (int i = 7; i >= 0; --i) msg += static_cast<char>((bits >> (8 * i)) & 0xFF);
  auto rol = [](uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  for (size_t off = 0; off < msg.size(); off += 64) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
      auto b = [&](int k) { return static_cast<uint32_t>(static_cast<unsigned char>(msg[off + 4 * i + k])); };
      w[i] = (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
    }
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) {
        f = (b & c) | (~b & d);
        k = 0x5A827999;
      } else if (i < 40) {
        f = b ^ c ^ d;
        k = 0x6ED9EBA1;
      } else if (i < 60) {
        f = (b & c) | (b & d) | (c & d);
        k = 0x8F1BBCDC;
      } else {
        f = b ^ c ^ d;
        k = 0xCA62C1D6;
      }
      uint32_t t = rol(a, 5) + f + e + k + w[i];
      e = d;
      d = c;
      c = rol(b, 30);
      b = a;
      a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
  }
  std::string out;
  for (uint32_t v : h)
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

std::string base64(std::string_view data) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    uint32_t v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8) |
                 static_cast<unsigned char>(data[i + 2]);
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += abc[(v >> 6) & 63];
    out += abc[v & 63];
  }
  if (i + 1 == data.size()) {
    uint32_t v = static_cast<unsigned char>(data[i]) << 16;
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == data.size()) {
    uint32_t v = (static_cast<unsigned char>(data[i]) << 16) | (static_cast<unsigned char>(data[i + 1]) << 8);
    out += abc[(v >> 18) & 63];
    out += abc[(v >> 12) & 63];
    out += abc[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

CryptoWsServer::CryptoWsServer(int port) : listener_(loopback::listenOn(port, port_)) {
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

CryptoWsServer::~CryptoWsServer() {
  stopping_ = true;
  // A connection of our own wakes the blocked accept, which then sees the stop.
  loopback::close(loopback::connectTo(port_));
  acceptThread_.join();
  std::list<std::shared_ptr<Conn>> conns;
  {
    std::lock_guard lock(mu_);
    conns = conns_;
  }
  for (auto& c : conns) {
    {
      std::lock_guard w(c->writeMu);
      if (c->socket != loopback::kNoSocket) loopback::shutdownBoth(c->socket);
    }
    if (c->thread.joinable()) c->thread.join();
  }
  loopback::close(listener_);
}

std::string CryptoWsServer::url() const { return "ws://127.0.0.1:" + std::to_string(port_); }

void CryptoWsServer::onText(std::function<std::vector<std::string>(const std::string&)> fn) {
  std::lock_guard lock(mu_);
  onText_ = std::move(fn);
}

void CryptoWsServer::setGreeting(std::string bytes) {
  std::lock_guard lock(mu_);
  greeting_ = std::move(bytes);
}

void CryptoWsServer::acceptLoop() {
  if (listener_ == loopback::kNoSocket) return;
  for (;;) {
    loopback::Socket accepted = loopback::acceptFrom(listener_);
    if (stopping_) {
      loopback::close(accepted);
      return;
    }
    if (accepted == loopback::kNoSocket) continue;
    auto conn = std::make_shared<Conn>();
    conn->socket = accepted;
    std::lock_guard lock(mu_);
    conns_.push_back(conn);
    conn->thread = std::thread([this, conn] { serve(conn); });
  }
}

void CryptoWsServer::serve(std::shared_ptr<Conn> conn) {
  const loopback::Socket fd = conn->socket;
  auto finish = [&] {
    {
      std::lock_guard w(conn->writeMu);
      loopback::close(conn->socket);
      conn->socket = loopback::kNoSocket;
    }
    std::lock_guard lock(mu_);
    conn->open = false;
    cv_.notify_all();
  };
  // The request head.
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    long n = loopback::receive(fd, buf, sizeof buf);
    if (n <= 0 || head.size() > 65536) return finish();
    head.append(buf, static_cast<size_t>(n));
  }
  if (silent_) {
    while (loopback::receive(fd, buf, sizeof buf) > 0) {
    }
    return finish();
  }
  std::string target;
  {
    auto sp1 = head.find(' ');
    auto sp2 = head.find(' ', sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) target = head.substr(sp1 + 1, sp2 - sp1 - 1);
  }
  std::string key;
  {
    std::string low = lower(head);
    auto at = low.find("\r\nsec-websocket-key:");
    if (at != std::string::npos) {
      auto start = at + 20;
      auto end = head.find("\r\n", start);
      key = head.substr(start, end - start);
      key.erase(0, key.find_first_not_of(' '));
      key.erase(key.find_last_not_of(' ') + 1);
    }
  }
  std::string accept = base64(sha1(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
  std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Accept: " + accept + "\r\n\r\n";
  {
    std::lock_guard lock(mu_);
    answer += greeting_;
  }
  bool answered;
  {
    std::lock_guard w(conn->writeMu);
    answered = loopback::sendAll(fd, answer);
  }
  if (!answered) return finish();  // finish takes writeMu itself
  {
    std::lock_guard lock(mu_);
    conn->open = true;
    targets_.push_back(target);
    cv_.notify_all();
  }
  // Frames from the client (always masked).
  std::string message;
  for (;;) {
    unsigned char h[2];
    if (!loopback::receiveAll(fd, h, 2)) break;
    int opcode = h[0] & 0x0F;
    bool fin = h[0] & 0x80;
    uint64_t len = h[1] & 0x7F;
    if (len == 126) {
      unsigned char e[2];
      if (!loopback::receiveAll(fd, e, 2)) break;
      len = (e[0] << 8) | e[1];
    } else if (len == 127) {
      unsigned char e[8];
      if (!loopback::receiveAll(fd, e, 8)) break;
      len = 0;
      for (unsigned char b : e) len = (len << 8) | b;
    }
    if (len > (64u << 20)) break;
    unsigned char mask[4] = {0, 0, 0, 0};
    if ((h[1] & 0x80) && !loopback::receiveAll(fd, mask, 4)) break;
    std::string payload(len, '\0');
    if (len && !loopback::receiveAll(fd, payload.data(), len)) break;
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
    if (opcode == 8) {
      std::lock_guard w(conn->writeMu);
      writeFrame(*conn, 8, payload.substr(0, 2));
      break;
    }
    if (opcode == 9) {
      std::lock_guard w(conn->writeMu);
      writeFrame(*conn, 10, payload);
      continue;
    }
    if (opcode == 10) continue;
    message += payload;
    if (!fin) continue;
    std::function<std::vector<std::string>(const std::string&)> fn;
    {
      std::lock_guard lock(mu_);
      received_.push_back(message);
      fn = onText_;
      cv_.notify_all();
    }
    if (fn) {
      for (auto& reply : fn(message)) {
        std::lock_guard w(conn->writeMu);
        writeFrame(*conn, 1, reply);
      }
    }
    message.clear();
  }
  finish();
}

bool CryptoWsServer::writeFrame(Conn& c, int opcode, std::string_view payload, bool fin) {
  if (c.socket == loopback::kNoSocket) return false;
  return loopback::sendAll(c.socket, frameHeader(opcode, payload.size(), fin)) && loopback::sendAll(c.socket, payload);
}

std::vector<std::shared_ptr<CryptoWsServer::Conn>> CryptoWsServer::openConns() {
  std::lock_guard lock(mu_);
  std::vector<std::shared_ptr<Conn>> out;
  for (auto& c : conns_)
    if (c->open) out.push_back(c);
  return out;
}

void CryptoWsServer::sendAll(const std::string& text, size_t fragment) {
  for (auto& c : openConns()) {
    std::lock_guard w(c->writeMu);
    if (fragment == 0 || text.size() <= fragment) {
      writeFrame(*c, 1, text);
      continue;
    }
    for (size_t off = 0; off < text.size(); off += fragment) {
      bool last = off + fragment >= text.size();
      writeFrame(*c, off == 0 ? 1 : 0, std::string_view(text).substr(off, fragment), last);
    }
  }
}

void CryptoWsServer::sendHalfAndDrop() {
  for (auto& c : openConns()) {
    std::lock_guard w(c->writeMu);
    if (c->socket == loopback::kNoSocket) continue;
    std::string half(100, 'x');
    loopback::sendAll(c->socket, frameHeader(1, 1000, true) + "{\"type\":\"ticker\"," + half);
    loopback::shutdownBoth(c->socket);
  }
}

void CryptoWsServer::dropAll() {
  for (auto& c : openConns()) {
    std::lock_guard w(c->writeMu);
    if (c->socket != loopback::kNoSocket) loopback::shutdownBoth(c->socket);
  }
}

void CryptoWsServer::sendRawAll(const std::string& bytes) {
  for (auto& c : openConns()) {
    std::lock_guard w(c->writeMu);
    if (c->socket != loopback::kNoSocket) loopback::sendAll(c->socket, bytes);
  }
}

std::string CryptoWsServer::frameStart(int opcode, bool fin, int reservedBits, size_t length) {
  std::string h = frameHeader(opcode, length, fin);
  h[0] = static_cast<char>(static_cast<unsigned char>(h[0]) | ((reservedBits & 7) << 4));
  return h;
}

template <typename P>
bool CryptoWsServer::waitFor(Millis timeout, P pred) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, pred);
}

int CryptoWsServer::handshakes() {
  std::lock_guard lock(mu_);
  return static_cast<int>(targets_.size());
}

std::vector<std::string> CryptoWsServer::targets() {
  std::lock_guard lock(mu_);
  return targets_;
}

std::vector<std::string> CryptoWsServer::received() {
  std::lock_guard lock(mu_);
  return received_;
}

int CryptoWsServer::openCount() {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->open; }));
}

bool CryptoWsServer::waitForHandshakes(int n, Millis timeout) {
  return waitFor(timeout, [&] { return static_cast<int>(targets_.size()) >= n; });
}

bool CryptoWsServer::waitForReceived(int n, Millis timeout) {
  return waitFor(timeout, [&] { return static_cast<int>(received_.size()) >= n; });
}

bool CryptoWsServer::waitForOpen(int n, Millis timeout) {
  return waitFor(timeout, [&] {
    return static_cast<int>(std::count_if(conns_.begin(), conns_.end(), [](auto& c) { return c->open; })) >= n;
  });
}

}  // namespace tw::test
