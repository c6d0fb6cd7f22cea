// The stock poller on a manual clock against a loopback broker host: one
// stock at a time, paced by the account's kind, one more try after the
// per-second limit, each failing stock logged once, quotes in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "broker/brokers.h"
#include "broker/stock_poll.h"
#include "kis_fixture.h"
#include "market/feed.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

const StockSym kSamsung{"005930", "KRX", "Samsung Elec"};
const StockSym kApple{"AAPL", "NASDAQ", "AAPL"};

struct StockPollTest : KisFixture {
  std::shared_ptr<Feed> fd = newFeed({}, clock, {});
  std::shared_ptr<Brokers> br;
  std::jthread poller;  // last: stops before what it uses goes

  ~StockPollTest() override {
    poller.request_stop();
    if (poller.joinable()) poller.join();
  }
  // A broker connected by an earlier run: nothing asked yet.
  void connectKept(KisKey key) {
    os->credWrite("Tickwell/Korea Investment", Json(key).dump());
    br = newBrokers(deps());
    ASSERT_TRUE(br->connected());
  }
  void start() {
    if (!br) br = newBrokers(deps());
    poller = std::jthread([this](std::stop_token stop) { pollStocks(*br, *fd, *clock, stop); });
  }
  // Lets the poller run step by step: each time it sleeps for d, the clock
  // moves on by d. Returns when it sleeps again, its work of the last step done.
  void steps(int n, Millis d) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(clock->waitForSleep(d)) << "step " << i;
      clock->advance(d);
    }
    ASSERT_TRUE(clock->waitForSleepers(1));
  }
  // The poller's log lines, without their time stamp and line end.
  std::vector<std::string> kisLines() {
    std::vector<std::string> out;
    for (auto& l : logged()) {
      auto at = l.find("[kis]");
      if (at == std::string::npos) continue;
      std::string line = l.substr(at);
      while (!line.empty() && line.back() == '\n') line.pop_back();
      out.push_back(line);
    }
    return out;
  }
  static std::string symOf(const KisServer::Request& r) {
    auto it = r.params.find(r.path == KisServer::kDomesticPath ? "FID_INPUT_ISCD" : "SYMB");
    return it == r.params.end() ? "" : it->second;
  }
};

TEST(StockPace, RealAccountsFastPracticeAccountsSlow) {
  EXPECT_EQ(stockPace("real"), 80ms);
  for (const char* env : {"mock", "Real", ""}) EXPECT_EQ(stockPace(env), 1100ms) << env;
  EXPECT_TRUE(perSecondLimit("초당 거래건수를 초과하였습니다."));
  EXPECT_TRUE(perSecondLimit("EGW00201"));
  EXPECT_FALSE(perSecondLimit("no price for AAPL"));
}

TEST_F(StockPollTest, OneStockAtATimePacedOnAPracticeAccount) {
  // Ten stocks: each comes round every 11 seconds.
  std::vector<StockSym> stocks{kSamsung};
  for (const char* t : {"AAPL", "MSFT", "NVDA", "AMD", "INTC", "QCOM", "MU", "ORCL", "CRM"}) {
    mock.setOverseas("NAS", t, KisServer::overseasOutput("100.00", "+1.00", "99.00", "1000"));
    stocks.push_back(StockSym{t, "NASDAQ", t});
  }
  fd->watchStocks(stocks);
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  steps(20, 1100ms);
  ASSERT_TRUE(clock->waitForSleep(1100ms));
  auto reqs = mock.priceRequests();
  ASSERT_EQ(reqs.size(), 21u);
  for (size_t i = 1; i < reqs.size(); ++i) {
    EXPECT_EQ(reqs[i].at - reqs[i - 1].at, 1100ms) << i;
    EXPECT_EQ(symOf(reqs[i]), stocks[i % stocks.size()].Sym) << i;
  }
  EXPECT_EQ(reqs[10].at - reqs[0].at, 11s);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
  EXPECT_TRUE(kisLines().empty());
}

TEST_F(StockPollTest, EightyMillisecondsApartOnARealAccount) {
  real.addAccount(kKey, kSecret);
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "real"});
  start();
  steps(4, 80ms);
  ASSERT_TRUE(clock->waitForSleep(80ms));
  auto reqs = real.priceRequests();
  ASSERT_EQ(reqs.size(), 5u);
  for (size_t i = 1; i < reqs.size(); ++i) EXPECT_EQ(reqs[i].at - reqs[i - 1].at, 80ms) << i;
  EXPECT_TRUE(mock.requests().empty());
}

TEST_F(StockPollTest, QuotesOfKoreanAndUsStocksReachTheStore) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  steps(2, 1100ms);
  Quote s = fd->quote("s:005930");
  EXPECT_EQ(s.Kind, "stock");
  EXPECT_EQ(s.Disp, "SAMSUNG ELEC");
  EXPECT_EQ(s.Tag, "KR");
  EXPECT_EQ(s.Ccy, "KRW");
  EXPECT_EQ(s.Ex, "KRX");
  EXPECT_EQ(s.Price, 71000);
  EXPECT_EQ(s.Chg, -1.25);
  EXPECT_EQ(s.High, 72100);
  EXPECT_EQ(s.Low, 70500);
  EXPECT_EQ(s.Open, 71900);
  EXPECT_EQ(s.Vol, 12345678);
  EXPECT_GT(s.Ts, 0);

  Quote a = fd->quote("s:AAPL");
  EXPECT_EQ(a.Ex, "NASDAQ");
  EXPECT_EQ(a.Ccy, "USD");
  EXPECT_EQ(a.Disp, "");
  EXPECT_EQ(a.Price, 190.25);
  EXPECT_EQ(a.Chg, 0.22);
  EXPECT_EQ(a.Open, 189.84);
  EXPECT_EQ(a.High, 0);
  EXPECT_EQ(a.Low, 0);
  EXPECT_EQ(a.Vol, 41234567);
  EXPECT_EQ(mock.priceRequests()[1].params["EXCD"], "NAS");

  auto changed = fd->take();
  EXPECT_TRUE(changed.count("s:005930") && changed.count("s:AAPL"));
  EXPECT_EQ(fd->allStocks().size(), 2u);
}

TEST_F(StockPollTest, APriceThatIsNoPriceLeavesTheLastGoodOneAndIsLoggedOnce) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  steps(2, 1100ms);
  EXPECT_EQ(fd->quote("s:005930").Price, 71000);
  mock.setDomestic("005930", KisServer::domesticOutput("-5", "-100.01", "72,100", "70,500", "71,900", "1"));
  mock.setOverseas("NAS", "AAPL", KisServer::overseasOutput("1e308", "+0.22", "189.8400", "41234567"));
  steps(4, 1100ms);  // two passes
  EXPECT_EQ(fd->quote("s:005930").Price, 71000);
  EXPECT_EQ(fd->quote("s:005930").Chg, -1.25);
  EXPECT_EQ(fd->quote("s:AAPL").Price, 190.25);
  auto lines = kisLines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[kis] 005930: refused a price of -5 (change -100.01) — the last good one stays",
                       "[kis] AAPL: refused a price of 1e+308 (change 0.22) — the last good one stays"}));
}

TEST_F(StockPollTest, ThePerSecondLimitIsTriedOnceMoreAfterAPace) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  mock.limitBurst(1);
  start();
  steps(3, 1100ms);
  auto reqs = mock.priceRequests();
  ASSERT_GE(reqs.size(), 3u);
  EXPECT_EQ(symOf(reqs[0]), "005930");
  EXPECT_EQ(symOf(reqs[1]), "005930");  // the second try, one pace later
  EXPECT_EQ(reqs[1].at - reqs[0].at, 1100ms);
  EXPECT_EQ(symOf(reqs[2]), "AAPL");
  EXPECT_EQ(reqs[2].at - reqs[1].at, 1100ms);
  EXPECT_EQ(fd->quote("s:005930").Price, 71000);
  EXPECT_TRUE(kisLines().empty());
}

TEST_F(StockPollTest, TwoLimitedTriesAreTheEndForThatStockThisPass) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  mock.limitBurst(2);
  start();
  steps(2, 1100ms);
  auto reqs = mock.priceRequests();
  ASSERT_GE(reqs.size(), 3u);
  EXPECT_EQ(symOf(reqs[0]), "005930");
  EXPECT_EQ(symOf(reqs[1]), "005930");
  EXPECT_EQ(symOf(reqs[2]), "AAPL");
  EXPECT_EQ(fd->quote("s:005930").Ts, 0);
  EXPECT_EQ(kisLines(), (std::vector<std::string>{"[kis] 005930: 초당 거래건수를 초과하였습니다."}));
}

TEST_F(StockPollTest, OtherErrorsAreNotRetriedAndAFailingStockIsLoggedOnce) {
  const StockSym unknown{"ZZZZQ", "NASDAQ", "ZZZZQ"};
  fd->watchStocks({unknown, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  steps(6, 1100ms);  // three passes
  EXPECT_EQ(kisLines(), (std::vector<std::string>{"[kis] ZZZZQ: no price for ZZZZQ"}));
  auto reqs = mock.priceRequests();
  for (size_t i = 0; i < reqs.size(); ++i) EXPECT_EQ(symOf(reqs[i]), i % 2 ? "AAPL" : "ZZZZQ") << i;

  // One success, then a new failure: logged again.
  mock.setOverseas("NAS", "ZZZZQ", KisServer::overseasOutput("1.00", "0.00", "1.00", "1"));
  steps(2, 1100ms);
  EXPECT_EQ(fd->quote("s:ZZZZQ").Price, 1);
  mock.setOverseas("NAS", "ZZZZQ", KisServer::overseasOutput("", "", "", ""));
  steps(4, 1100ms);
  EXPECT_EQ(kisLines(), (std::vector<std::string>{"[kis] ZZZZQ: no price for ZZZZQ", "[kis] ZZZZQ: no price for ZZZZQ"}));
  EXPECT_EQ(fd->quote("s:ZZZZQ").Price, 1);  // the last good values stay
}

TEST_F(StockPollTest, WithoutATokenEveryStockFailsAndEachIsLoggedOnce) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, "not the secret", "mock"});
  start();
  steps(4, 1100ms);
  const std::string why = "Korea Investment refused the key: EGW00105 유효하지 않은 AppSecret입니다.";
  const std::string wait = "[kis] no token: " + why + " — asking again in 60 s";
  EXPECT_EQ(kisLines(), (std::vector<std::string>{wait, "[kis] 005930: " + why, "[kis] AAPL: " + why}));
  EXPECT_TRUE(mock.priceRequests().empty());
  EXPECT_TRUE(fd->allStocks().empty());

  // The poller goes on, but the token is asked for once a minute, not once
  // a stock: 54 passes and 2 requests.
  steps(104, 1100ms);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
  EXPECT_EQ(kisLines(), (std::vector<std::string>{wait, "[kis] 005930: " + why, "[kis] AAPL: " + why, wait}));
  EXPECT_TRUE(mock.priceRequests().empty());
}

TEST_F(StockPollTest, ATokenTheBrokerStopsTakingIsReplacedAndPollingGoesOn) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  steps(2, 1100ms);
  EXPECT_EQ(fd->quote("s:005930").Price, 71000);
  // The broker revokes the token a minute later: the next stock's call
  // gets a new one and every stock keeps coming.
  steps(55, 1100ms);
  mock.revokeTokens();
  mock.setDomestic("005930", KisServer::domesticOutput("72,000", "0.10", "72,100", "70,500", "71,900", "1"));
  steps(4, 1100ms);
  EXPECT_EQ(fd->quote("s:005930").Price, 72000);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
  EXPECT_TRUE(kisLines().empty());
}

TEST_F(StockPollTest, IdleWithoutABrokerOrWithoutStocks) {
  fd->watchStocks({kSamsung});
  start();  // no broker
  steps(3, 2000ms);
  EXPECT_TRUE(mock.requests().empty());
  EXPECT_TRUE(fd->allStocks().empty());

  // A broker but no stock: still idle.
  fd->watchStocks({});
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  const size_t asked = mock.requests().size();
  steps(3, 2000ms);
  EXPECT_EQ(mock.requests().size(), asked);

  // Stocks come: polling starts within the idle wait.
  fd->watchStocks({kSamsung});
  steps(1, 2000ms);
  ASSERT_TRUE(clock->waitForSleep(1100ms));
  EXPECT_EQ(mock.priceRequests().size(), 2u);  // the connect's test price and the first poll

  // Removed: the pass ends and polling stops.
  br->remove("Korea Investment");
  steps(1, 1100ms);
  steps(3, 2000ms);
  EXPECT_EQ(mock.priceRequests().size(), 2u);
  EXPECT_EQ(fd->quote("s:005930").Price, 71000);  // keeps its last values
}

TEST_F(StockPollTest, ANewListIsTakenAtTheNextPass) {
  fd->watchStocks({kSamsung, kApple});
  connectKept(KisKey{kKey, kSecret, "mock"});
  start();
  ASSERT_TRUE(clock->waitForSleep(1100ms));  // the first stock asked for
  fd->watchStocks({kApple});
  steps(4, 1100ms);
  std::vector<std::string> syms;
  for (auto& r : mock.priceRequests()) syms.push_back(symOf(r));
  EXPECT_EQ(syms, (std::vector<std::string>{"005930", "AAPL", "AAPL", "AAPL", "AAPL"}));
}

}  // namespace
}  // namespace tw::test
