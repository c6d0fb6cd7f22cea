// The streams under faults, against the loopback servers: frames that break
// the protocol, a server that goes away and comes back on its port, one that
// accepts and never answers, and a peer that sends 2,000 messages a second.
// After each fault the quotes resume within the keeper's waits (700 ms after
// a dropped connection, 5 s after a failed connect), in the manual clock's time.
#include <optional>

#include "stream_fixture.h"

namespace tw {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::binanceTicker;
using test::coinbaseTicker;
using test::CryptoWsServer;

struct StreamFaults : StreamFixture {
  int tick = 0;

  // Sends BTC ticks, a new price each time, until one of them is read (in
  // real time, the clock standing still). A price from before the call does
  // not count: the connection that reads it may already be gone.
  bool btcResumes(CryptoWsServer& ws) {
    const int from = tick;
    return eventually([&] {
      ws.sendAll(coinbaseTicker("BTC-USD", std::to_string(1000 + ++tick), "1000"));
      return price("c:BTC") > 1000 + from;
    });
  }

  // The keeper sleeps after a fault: it reconnects when wait has passed on
  // the clock, not a moment before, and the quotes resume.
  void expectReconnectAfter(CryptoWsServer& ws, int sleepers, Millis wait) {
    const int before = ws.handshakes();
    ASSERT_TRUE(clock->waitForSleepers(sleepers + 1)) << allLogs();
    clock->advance(wait - milliseconds{1});
    std::this_thread::sleep_for(milliseconds{50});
    EXPECT_EQ(ws.handshakes(), before) << "reconnected before " << wait.count() << " ms";
    clock->advance(milliseconds{1});
    ASSERT_TRUE(eventually([&] { return ws.handshakes() == before + 1 && ws.openCount() == 1; })) << allLogs();
    EXPECT_TRUE(btcResumes(ws)) << allLogs();
  }
};

TEST_F(StreamFaults, FramesThatBreakTheProtocolCostOneReconnectAfter700ms) {
  startOnBtcAndSol();
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<bool> ends;  // the connection ends (nullopt: either is sound)
  } cases[] = {
      {"bytes that are no frame", std::string("\xff\xfe\x00garbage\x13\x37\x00\x01", 13), true},
      {"reserved bits set", CryptoWsServer::frameStart(1, true, 7, 5) + "hello", true},
      {"an unknown opcode", CryptoWsServer::frameStart(3, true, 0, 4) + "abcd", true},
      {"a control frame over 125 bytes", CryptoWsServer::frameStart(9, true, 0, 200) + std::string(200, 'p'), true},
      {"a continuation with nothing to continue", CryptoWsServer::frameStart(0, true, 0, 3) + "abc", true},
      {"a text frame that is no UTF-8", CryptoWsServer::frameStart(1, true, 0, 4) + "\xc3\x28\xa0\xa1", std::nullopt},
      {"a binary message", CryptoWsServer::frameStart(2, true, 0, 4) + std::string("\x01\x02\x03\x04", 4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int sleepers = clock->sleepers(), before = cbWs.handshakes();
    cbWs.sendRawAll(c.bytes);
    const bool ended = clock->waitForSleepers(sleepers + 1, milliseconds{500});
    if (c.ends) {
      EXPECT_EQ(ended, *c.ends);
    }
    if (ended) {
      clock->advance(milliseconds{699});
      std::this_thread::sleep_for(milliseconds{50});
      EXPECT_EQ(cbWs.handshakes(), before);
      clock->advance(milliseconds{1});
      ASSERT_TRUE(eventually([&] { return cbWs.handshakes() == before + 1 && cbWs.openCount() == 1; }));
    }
    ASSERT_TRUE(btcResumes(cbWs)) << allLogs();
  }
  EXPECT_EQ(logsContaining("retrying"), 0) << allLogs();
}

// Frames that come with the handshake answer and end the connection make it
// a connection that opened and dropped: 700 ms and no log line, not the 5 s
// and the line of a failed connect.
TEST_F(StreamFaults, AConnectionEndedByFramesThatCameWithItsHandshakeIsADrop) {
  startOnBtcAndSol();
  cbWs.setGreeting(CryptoWsServer::frameStart(3, true, 0, 4) + "abcd");  // an unknown opcode
  const int sleepers = clock->sleepers(), before = cbWs.handshakes();
  cbWs.dropAll();
  ASSERT_TRUE(clock->waitForSleep(milliseconds{700}));
  clock->advance(milliseconds{700});
  ASSERT_TRUE(eventually([&] { return cbWs.handshakes() == before + 1; }));
  ASSERT_TRUE(clock->waitForSleep(milliseconds{700})) << allLogs();
  cbWs.setGreeting("");
  expectReconnectAfter(cbWs, sleepers, milliseconds{700});
  EXPECT_EQ(logsContaining("retrying"), 0) << allLogs();
}

TEST_F(StreamFaults, AServerThatGoesAwayOrStopsAnsweringIsRetriedEvery5sUntilItIsBack) {
  auto cb = std::make_unique<CryptoWsServer>();
  const int port = cb->port();
  auto e = endpoints();
  e.coinbaseWs = cb->url();
  makeFeed(e);
  fd->setLimits({.wsConnectTimeout = milliseconds{300}});
  fd->watch({"BTC"});
  spawn(&Feed::coinbase);
  ASSERT_TRUE(eventually([&] { return cb->openCount() == 1; }));
  ASSERT_TRUE(btcResumes(*cb));

  // Gone: the connection drops and the port refuses; each failed attempt is
  // one log line, one every 5 s.
  const int sleepers = clock->sleepers();
  cb.reset();
  ASSERT_TRUE(clock->waitForSleepers(sleepers + 1));
  clock->advance(milliseconds{700});
  ASSERT_TRUE(eventually([&] { return logsContaining("[coinbase] ") == 1; }));
  ASSERT_TRUE(clock->waitForSleepers(sleepers + 1));
  clock->advance(seconds{5});
  ASSERT_TRUE(eventually([&] { return logsContaining("[coinbase] ") == 2; }));
  // Back on its port: the next attempt, 5 s after the last, finds it.
  cb = std::make_unique<CryptoWsServer>(port);
  expectReconnectAfter(*cb, sleepers, seconds{5});

  // Accepting but never answering the handshake: the connect times out, is
  // logged and retried 5 s later; once it answers again the quotes resume.
  cb->setSilent(true);
  cb->dropAll();
  ASSERT_TRUE(clock->waitForSleepers(sleepers + 1));
  clock->advance(milliseconds{700});
  ASSERT_TRUE(eventually([&] { return logsContaining("[coinbase] ") == 3; })) << allLogs();
  cb->setSilent(false);
  expectReconnectAfter(*cb, sleepers, seconds{5});
  EXPECT_EQ(logsContaining(" — retrying"), 3) << allLogs();
}
TEST_F(StreamFaults, AnOversizedMessageIsRetriedEvery5sAndLoggedLikeAFailedConnect) {
  startOnBtcAndSol();
  // A peer that sends one every time it is connected.
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const int sleepers = clock->sleepers();
    std::thread big([&] { cbWs.sendAll(std::string(kMaxWsMessage + 1, ' '), 1u << 20); });
    expectReconnectAfter(cbWs, sleepers, seconds{5});
    big.join();
    EXPECT_EQ(logsContaining("[coinbase] message larger than 16 MiB — retrying"), round) << allLogs();
  }
  // A message of the largest size is read.
  std::string largest = coinbaseTicker("BTC-USD", "77", "70");
  largest.insert(largest.size() - 1, ",\"pad\":\"" + std::string(kMaxWsMessage - largest.size() - 9, 'p') + "\"");
  ASSERT_EQ(largest.size(), kMaxWsMessage);
  const int before = cbWs.handshakes();
  std::thread fits([&] { cbWs.sendAll(largest, 1u << 20); });
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 77; }, 20000)) << allLogs();
  fits.join();
  EXPECT_EQ(cbWs.handshakes(), before);
}

TEST_F(StreamFaults, TwoThousandMessagesASecondAreReadWithoutAReconnect) {
  startOnBtcAndSol();
  int cbBefore = cbWs.handshakes(), bnBefore = bnWs.handshakes();
  const int n = 4000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 1; i <= n; ++i) {
    cbWs.sendAll(coinbaseTicker("BTC-USD", std::to_string(50000 + i), "50000"));
    bnWs.sendAll(binanceTicker("SOLUSDT", std::to_string(100 + i), "100"));
    // Paced at 2,000 a second on each stream.
    std::this_thread::sleep_until(start + std::chrono::microseconds{500} * i);
  }
  ASSERT_TRUE(eventually([&] { return price("c:BTC") == 50000 + n && price("c:SOL") == 100 + n; }))
      << price("c:BTC") << " " << price("c:SOL");
  EXPECT_EQ(cbWs.handshakes(), cbBefore);
  EXPECT_EQ(bnWs.handshakes(), bnBefore);
}

}  // namespace
}  // namespace tw
