// The WinHTTP WebSocket client against the tests' loopback server
// (tests/support): text messages whole and in fragments with binary ones
// passed over between them, the client's text echoed, and the failures to
// connect. The market suite runs the machine's client (this one here)
// through the server's faults and a close from another thread.
#include <gtest/gtest.h>

#include "platform/net.h"
#include "support/crypto_ws_server.h"

namespace tw {
namespace {

TEST(WinHttpWebSocket, MessagesWholeFragmentedAndEchoed) {
  test::CryptoWsServer server;
  server.onText([](const std::string& msg) { return std::vector<std::string>{"echo:" + msg}; });
  auto ws = systemWebSocket();
  ASSERT_TRUE(ws->connect(server.url() + "/stream?x=1", std::chrono::seconds(5)).ok());
  ASSERT_TRUE(server.waitForOpen(1));
  const std::string binary = "binary, passed over";
  server.sendAll("{\"first\":1}");
  server.sendRawAll(test::CryptoWsServer::frameStart(2, true, 0, binary.size()) + binary);
  server.sendAll("in two parts", 6);
  EXPECT_EQ(ws->read().valueOr("?"), "{\"first\":1}");
  EXPECT_EQ(ws->read().valueOr("?"), "in two parts");
  ASSERT_TRUE(ws->send("hello").ok());
  EXPECT_EQ(ws->read().valueOr("?"), "echo:hello");
  server.sendAll(std::string(300, 'z'));  // a 16-bit length
  EXPECT_EQ(ws->read().valueOr("?"), std::string(300, 'z'));
  ws->close();
  EXPECT_EQ(server.targets(), std::vector<std::string>{"/stream?x=1"});
}

TEST(WinHttpWebSocket, FailuresToConnect) {
  auto ws = systemWebSocket();
  EXPECT_FALSE(ws->connect("http://127.0.0.1:1/", std::chrono::seconds(2)).ok());
  auto refused = systemWebSocket()->connect("ws://127.0.0.1:1/", std::chrono::seconds(2));
  EXPECT_FALSE(refused.ok());
}

}  // namespace
}  // namespace tw
