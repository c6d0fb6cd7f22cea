#pragma once
// A bare WebSocket client for loopback tests of the harness's server: the
// opening handshake and text frames, nothing more.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tw::test {

class RawWebSocket {
 public:
  ~RawWebSocket() {
    if (fd_ >= 0) ::close(fd_);
  }

  // Returns the HTTP status of the handshake's answer (101 when accepted, 0
  // when the server hung up).
  int open(int port, const std::string& path = "/bridge", const std::string& origin = "") {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
    if (!origin.empty()) req += "Origin: " + origin + "\r\n";
    req += "\r\n";
    writeAll(req);
    while (buf_.find("\r\n\r\n") == std::string::npos)
      if (!fill(std::chrono::seconds(5))) return 0;
    auto end = buf_.find("\r\n\r\n");
    std::string head = buf_.substr(0, end);
    buf_.erase(0, end + 4);
    if (head.rfind("HTTP/1.1 ", 0) != 0) return 0;
    return std::stoi(head.substr(9, 3));
  }

  void send(const std::string& text) {
    std::string frame;
    frame += static_cast<char>(0x81);
    size_t n = text.size();
    if (n < 126) {
      frame += static_cast<char>(0x80 | n);
    } else if (n < 65536) {
      frame += static_cast<char>(0x80 | 126);
      frame += static_cast<char>(n >> 8);
      frame += static_cast<char>(n & 0xff);
    } else {
      frame += static_cast<char>(0x80 | 127);
      for (int i = 7; i >= 0; --i) frame += static_cast<char>((static_cast<uint64_t>(n) >> (8 * i)) & 0xff);
    }
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(reinterpret_cast<const char*>(mask), 4);
    for (size_t i = 0; i < n; ++i) frame += static_cast<char>(text[i] ^ mask[i % 4]);
    writeAll(frame);
  }

  // The next text message, or nullopt on a close, an error or the time-out.
  std::optional<std::string> read(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::string message;
    for (;;) {
      if (!need(2, timeout)) return std::nullopt;
      auto b0 = static_cast<unsigned char>(buf_[0]), b1 = static_cast<unsigned char>(buf_[1]);
      size_t header = 2;
      uint64_t len = b1 & 0x7f;
      if (len == 126) {
        if (!need(4, timeout)) return std::nullopt;
        len = (uint64_t(uint8_t(buf_[2])) << 8) | uint8_t(buf_[3]);
        header = 4;
      } else if (len == 127) {
        if (!need(10, timeout)) return std::nullopt;
        len = 0;
        for (int i = 0; i < 8; ++i) len = (len << 8) | uint8_t(buf_[2 + i]);
        header = 10;
      }
      if (!need(header + len, timeout)) return std::nullopt;
      std::string payload = buf_.substr(header, len);
      buf_.erase(0, header + len);
      int opcode = b0 & 0x0f;
      if (opcode == 8) return std::nullopt;
      if (opcode == 1 || opcode == 0) message += payload;
      if (b0 & 0x80) return message;
    }
  }

 private:
  void writeAll(const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  bool fill(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char chunk[65536];
    ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buf_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  bool need(size_t n, std::chrono::milliseconds timeout) {
    while (buf_.size() < n)
      if (!fill(timeout)) return false;
    return true;
  }

  int fd_ = -1;
  std::string buf_;
};

}  // namespace tw::test
