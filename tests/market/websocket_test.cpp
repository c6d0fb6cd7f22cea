// The machine's WebSocket client (libwebsockets on Linux, WinHTTP on
// Windows) against a loopback server that also misbehaves.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <malloc.h>
#endif

#include <thread>

#include "platform/net.h"
#include "support/loopback_socket.h"
#if !defined(_WIN32)
#include "support/tls_server.h"
#endif
#include "support/crypto_ws_server.h"

namespace tw {
namespace {

using std::chrono::milliseconds;

TEST(SystemWebSocket, SendsAndReadsWholeTextMessages) {
  test::CryptoWsServer server;
  server.onText([](const std::string& msg) { return std::vector<std::string>{"echo:" + msg}; });
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url() + "/stream?streams=a/b", milliseconds{3000}));
  ASSERT_TRUE(server.waitForHandshakes(1));
  EXPECT_EQ(server.targets()[0], "/stream?streams=a/b");
  ASSERT_TRUE(ws->send("hello"));
  auto first = ws->read();
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, "echo:hello");

  std::string big(200000, 'q');
  server.sendAll(big, 7000);  // fragmented into many frames
  server.sendAll("after");
  auto whole = ws->read();
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole, big);
  EXPECT_EQ(*ws->read(), "after");
}

TEST(SystemWebSocket, AddressWithoutPathAsksForRoot) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url(), milliseconds{3000}));
  ASSERT_TRUE(server.waitForHandshakes(1));
  EXPECT_EQ(server.targets()[0], "/");
}

TEST(SystemWebSocket, ConnectFailuresAreErrors) {
  test::SilentServer silent;
  struct Case {
    std::string url;
  } cases[] = {
      {"ws://127.0.0.1:" + std::to_string(test::refusedPort())},
      {"ws://127.0.0.1:" + std::to_string(silent.port())},  // accepts, never answers
      {"http://127.0.0.1:1"},
      {"ws://"},
      {"ws://127.0.0.1:99999"},
  };
  for (auto& c : cases) {
    auto ws = systemWebSocket();
    auto start = std::chrono::steady_clock::now();
    auto r = ws->connect(c.url, milliseconds{500});
    EXPECT_FALSE(r) << c.url;
    EXPECT_FALSE(r.error().empty()) << c.url;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{5}) << c.url;
  }
}

#if !defined(_WIN32)
// Linux only: the libwebsockets client's own memory, and a TLS server of
// the test's own (cpp-httplib's TLS side needs OpenSSL, which the Windows
// build does not have).

// The two streams retry side by side for as long as the network is down:
// connections made and failed on two threads at once must give back all
// they took (each secure one loads the system's certificate store, about
// 1.6 MB, which was kept every time).
TEST(LwsWebSocket, FailedSecureConnectsOnTwoThreadsLeaveNoMemoryBehind) {
  const std::string url = "wss://127.0.0.1:" + std::to_string(test::refusedPort()) + "/stream";
  auto attempts = [&](int n) {
    for (int i = 0; i < n; ++i) EXPECT_FALSE(lwsWebSocket()->connect(url, milliseconds{500}));
  };
  attempts(2);  // what the first connection sets up once for the process
  const size_t before = mallinfo2().uordblks;
  std::thread other(attempts, 25);
  attempts(25);
  other.join();
  const size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 4 * 1024 * 1024) << "heap in use grew from " << before << " to " << after << " bytes";
}

TEST(SystemWebSocket, TlsCertificatesAreVerified) {
  // A TLS server whose certificate no authority signed is refused during
  // the TLS handshake, before any WebSocket upgrade is asked for.
  test::SelfSignedTlsServer tls;
  auto ws = systemWebSocket();
  auto r = ws->connect("wss://127.0.0.1:" + std::to_string(tls.port()) + "/", milliseconds{3000});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().find("timed out"), std::string::npos) << r.error();
  EXPECT_EQ(r.error().find("101"), std::string::npos) << r.error();
}
#endif

TEST(SystemWebSocket, WssAddressOnAPlainServerFails) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ws->connect("wss://127.0.0.1:" + std::to_string(server.port()) + "/", milliseconds{500}));
  // The library's own TLS wait is 30 s; the connect limit ends it long before.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{10});
}

TEST(SystemWebSocket, HandshakeThatNeverCompletesTimesOut) {
  test::CryptoWsServer server;
  server.setSilent(true);
  auto ws = systemWebSocket();
  auto start = std::chrono::steady_clock::now();
  auto r = ws->connect(server.url(), milliseconds{300});
  EXPECT_FALSE(r);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{5});
}

TEST(SystemWebSocket, PeerDroppingMidMessageFailsTheRead) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url(), milliseconds{3000}));
  ASSERT_TRUE(server.waitForOpen(1));
  server.sendAll("whole");
  EXPECT_EQ(*ws->read(), "whole");
  server.sendHalfAndDrop();
  auto r = ws->read();
  EXPECT_FALSE(r);
  EXPECT_FALSE(ws->read());  // stays failed
}

TEST(SystemWebSocket, PeerDroppingBetweenMessagesFailsTheRead) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url(), milliseconds{3000}));
  ASSERT_TRUE(server.waitForOpen(1));
  server.dropAll();
  EXPECT_FALSE(ws->read());
}

// A server may speak right after its handshake answer, so that the client
// reads the answer and the first frames in one go. The connection did open:
// what follows belongs to the reads, even when it ends the connection.
TEST(SystemWebSocket, FramesThatCameWithTheHandshakeAnswerAreRead) {
  using test::CryptoWsServer;
  const std::string first = CryptoWsServer::frameStart(1, true, 0, 5) + "first";
  const std::string broken = CryptoWsServer::frameStart(3, true, 0, 4) + "abcd";  // an unknown opcode
  const std::string close = CryptoWsServer::frameStart(8, true, 0, 2) + "\x03\xe8";
  struct Case {
    const char* name;
    std::string greeting;
    std::vector<std::string> messages;  // read before the read that fails
  } cases[] = {
      {"a message, then a frame that breaks the protocol", first + broken, {"first"}},
      {"a frame that breaks the protocol", broken, {}},
      {"a message, then a close", first + close, {"first"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CryptoWsServer server;
    server.setGreeting(c.greeting);
    auto ws = systemWebSocket();
    auto opened = ws->connect(server.url(), milliseconds{3000});
    ASSERT_TRUE(opened) << opened.error();
    for (const auto& want : c.messages) {
      auto got = ws->read();
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, want);
    }
    EXPECT_FALSE(ws->read());
  }
}

// The loopback server itself: a client that leaves while the handshake
// answer is being sent must not keep the server from ending.
TEST(CryptoWsServerTest, EndsAfterAClientLeftDuringItsHandshakeAnswer) {
  auto server = std::make_unique<test::CryptoWsServer>();
  server->setGreeting(std::string(16u << 20, 'g'));  // more than the socket buffers hold
  auto client = test::loopback::connectTo(server->port());
  ASSERT_TRUE(test::loopback::sendAll(client, "GET / HTTP/1.1\r\nHost: x\r\nSec-WebSocket-Key: a\r\n\r\n"));
  char first;
  ASSERT_EQ(test::loopback::receive(client, &first, 1), 1);  // the answer is on its way
  test::loopback::close(client);  // unread bytes: the server's send fails
  server.reset();
}

TEST(SystemWebSocket, OversizedMessageFailsTheConnection) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url(), milliseconds{3000}));
  ASSERT_TRUE(server.waitForOpen(1));
  std::thread sender([&] { server.sendAll(std::string((16u << 20) + 10, 'x'), 1u << 20); });
  auto r = ws->read();
  EXPECT_FALSE(r);
  ws.reset();  // closes the socket so the sender cannot block
  sender.join();
}

TEST(SystemWebSocket, CloseFromAnotherThreadWakesABlockedRead) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url(), milliseconds{3000}));
  std::thread closer([&] {
    std::this_thread::sleep_for(milliseconds{100});
    ws->close();
    ws->close();  // twice is harmless
  });
  auto r = ws->read();
  EXPECT_FALSE(r);
  closer.join();
  EXPECT_FALSE(ws->send("late"));
}

TEST(SystemWebSocket, CloseBeforeConnectFailsTheConnect) {
  test::CryptoWsServer server;
  auto ws = systemWebSocket();
  ws->close();
  EXPECT_FALSE(ws->connect(server.url(), milliseconds{1000}));
}

}  // namespace
}  // namespace tw
