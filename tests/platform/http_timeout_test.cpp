// The HTTP clients' time-out is one limit on the whole request: a server
// that keeps sending a little, always sooner than the limit, is still cut
// off when the limit is over, whether it trickles the answer's head or its
// body.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net.h"
#include "support/loopback_socket.h"

namespace tw {
namespace {

using namespace std::chrono_literals;
namespace lb = test::loopback;

// Answers every request by sending head, then the pieces one every
// interval, until the client goes or the server stops.
class TrickleServer {
 public:
  TrickleServer(std::string head, std::vector<std::string> pieces, std::chrono::milliseconds interval)
      : head_(std::move(head)), pieces_(std::move(pieces)), interval_(interval) {
    listener_ = lb::listenOn(0, port_);
    thread_ = std::thread([this] { serve(); });
  }
  ~TrickleServer() {
    {
      std::lock_guard lock(m_);
      stopping_ = true;
    }
    wake_.notify_all();
    lb::close(lb::connectTo(port_));  // the accept returns
    thread_.join();
    lb::close(listener_);
  }
  int port() const { return port_; }

 private:
  void serve() {
    for (;;) {
      lb::Socket s = lb::acceptFrom(listener_);
      if (s == lb::kNoSocket || stopped()) {
        if (s != lb::kNoSocket) lb::close(s);
        return;
      }
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        long n = lb::receive(s, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      bool open = lb::sendAll(s, head_);
      for (size_t i = 0; open && i < pieces_.size(); ++i) {
        std::unique_lock lock(m_);
        if (wake_.wait_for(lock, interval_, [this] { return stopping_; })) break;
        lock.unlock();
        open = lb::sendAll(s, pieces_[i]);
      }
      lb::shutdownBoth(s);
      lb::close(s);
    }
  }
  bool stopped() {
    std::lock_guard lock(m_);
    return stopping_;
  }

  const std::string head_;
  const std::vector<std::string> pieces_;
  const std::chrono::milliseconds interval_;
  lb::Socket listener_ = lb::kNoSocket;
  int port_ = 0;
  std::mutex m_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

// 20 s of trickling at 200 ms a piece against a limit of 1 s: a client that
// gives each step (or each read) the full limit anew sits through all of it.
constexpr auto kInterval = 200ms;
constexpr size_t kPieces = 100;

void expectCutOffAtTheLimit(const std::string& head, const std::vector<std::string>& pieces) {
  TrickleServer server(head, pieces, kInterval);
  const auto start = std::chrono::steady_clock::now();
  auto r = systemHttpClient()->get("http://127.0.0.1:" + std::to_string(server.port()) + "/slow", 1000ms);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(r.ok()) << "the request waited the trickle out";
  // Well above the limit and well below the trickle's 20 s.
  EXPECT_LT(took, 10s) << "the request took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                       << " ms";
}

TEST(HttpTimeout, AnAnswerHeadTrickledSoonerThanTheLimitIsCutOffAtTheLimit) {
  std::vector<std::string> lines(kPieces, "X-Slow: yes\r\n");
  lines.back() += "Content-Length: 2\r\n\r\nok";
  expectCutOffAtTheLimit("HTTP/1.1 200 OK\r\n", lines);
}

TEST(HttpTimeout, ABodyTrickledSoonerThanTheLimitIsCutOffAtTheLimit) {
  expectCutOffAtTheLimit("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kPieces) + "\r\n\r\n",
                         std::vector<std::string>(kPieces, "x"));
}

}  // namespace
}  // namespace tw
