// The Korea Investment client against loopback hosts speaking the broker's
// forms: what it sends, what it reads, its token life cycle and cache, and
// every error text it gives.
#include <gtest/gtest.h>

#include <thread>

#include "base/local_time.h"
#include "kis_fixture.h"
#include "support/exchange_server.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

KisKey mockKey() { return KisKey{kKey, kSecret, "mock"}; }

TEST(KisNumbers, ReadsTheBrokersNumberTexts) {
  struct Case {
    const char* text;
    double want;
  } cases[] = {
      {"71,000", 71000},  {"1,234,567.5", 1234567.5}, {"-1.25", -1.25}, {"+0.22", 0.22}, {"190.2500", 190.25},
      {"0", 0},           {"", 0},                    {"abc", 0},       {"12abc", 0},    {" 5", 0},
      {"NaN", 0},         {"inf", 0},                 {"1e3", 1000},
  };
  for (const auto& c : cases) EXPECT_EQ(kisFloat(c.text), c.want) << c.text;
}

TEST(KisNumbers, ExchangeCodesOfUsMarkets) {
  struct Case {
    const char* market;
    const char* code;
  } cases[] = {{"AMEX", "AMS"},          {"NYSE", "NYS"}, {"NYSE Arca", "AMS"}, {"NYSE American", "AMS"},
               {"NASDAQ", "NAS"},        {"", "NAS"},     {"nyse", "NAS"},      {"KRX", "NAS"}};
  for (const auto& c : cases) EXPECT_EQ(kisExchangeCode(c.market), c.code) << c.market;
}

struct KisClientTest : KisFixture {};

TEST_F(KisClientTest, SendsTheBrokersFormsAndReadsADomesticPrice) {
  KisClient kis(mockKey(), deps());
  auto q = kis.domesticFull("005930");
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(q->Price, 71000);
  EXPECT_EQ(q->Chg, -1.25);
  EXPECT_EQ(q->High, 72100);
  EXPECT_EQ(q->Low, 70500);
  EXPECT_EQ(q->Open, 71900);
  EXPECT_EQ(q->Vol, 12345678);
  EXPECT_TRUE(q->Kind.empty() && q->Sym.empty() && q->Ts == 0);

  auto reqs = mock.requests();
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].path, "/oauth2/tokenP");
  EXPECT_EQ(reqs[0].headers["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(reqs[0].body, std::string(R"({"appkey":")") + kKey + R"(","appsecret":")" + kSecret +
                              R"(","grant_type":"client_credentials"})");
  EXPECT_EQ(reqs[1].method, "GET");
  EXPECT_EQ(reqs[1].target,
            "/uapi/domestic-stock/v1/quotations/inquire-price?FID_COND_MRKT_DIV_CODE=J&FID_INPUT_ISCD=005930");
  auto& h = reqs[1].headers;
  EXPECT_EQ(h["content-type"], "application/json; charset=utf-8");
  EXPECT_EQ(h["authorization"], "Bearer " + mock.tokens().at(0));
  EXPECT_EQ(h["appkey"], kKey);
  EXPECT_EQ(h["appsecret"], kSecret);
  EXPECT_EQ(h["tr_id"], "FHKST01010100");
  EXPECT_EQ(h["custtype"], "P");
  EXPECT_EQ(real.requests().size(), 0u);  // a practice key never reaches the real host

  auto p = kis.domestic("005930");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->price, 71000);
  EXPECT_EQ(p->chg, -1.25);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);  // the token is reused
}

TEST_F(KisClientTest, OverseasPricesAskWithTheExchangeCodeAndReadFieldsInAnyCase) {
  KisClient kis(mockKey(), deps());
  auto o = kis.overseas("NASDAQ", "AAPL");
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->last, 190.25);
  EXPECT_EQ(o->chg, 0.22);
  EXPECT_EQ(o->base, 189.84);
  EXPECT_EQ(o->vol, 41234567);
  EXPECT_EQ(mock.requests().back().target, "/uapi/overseas-price/v1/quotations/price?AUTH=&EXCD=NAS&SYMB=AAPL");
  EXPECT_EQ(mock.requests().back().headers["tr_id"], "HHDFS00000300");

  ASSERT_TRUE(kis.overseas("NYSE", "IBM"));
  EXPECT_EQ(mock.requests().back().params["EXCD"], "NYS");
  ASSERT_TRUE(kis.overseas("", "AAPL"));
  EXPECT_EQ(mock.requests().back().params["EXCD"], "NAS");

  mock.setOverseas("NAS", "MSFT", Json{{"LAST", "410.5"}, {"Rate", "-0.10"}, {"BASE", "411"}, {"TVol", "100"}});
  auto m = kis.overseas("NASDAQ", "MSFT");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->last, 410.5);
  EXPECT_EQ(m->chg, -0.10);
  EXPECT_EQ(m->base, 411);
  EXPECT_EQ(m->vol, 100);
}

TEST_F(KisClientTest, TheTokenIsCachedForItsKeyAndEnvironment) {
  {
    KisClient first(mockKey(), deps());
    ASSERT_TRUE(first.getToken());
  }
  auto cached = os->credRead("Tickwell/Korea Investment token");
  ASSERT_TRUE(cached);
  Json tok = Json::parse(*cached);
  EXPECT_EQ(tok.dump(), Json({{"key", kKey},
                              {"env", "mock"},
                              {"token", mock.tokens().at(0)},
                              {"exp", rfc3339(clock->now() + 86400s)}})
                            .dump());

  // A new client of the same key and environment (a reconnect, a restart)
  // uses the cached token.
  KisClient again(mockKey(), deps());
  auto t = again.getToken();
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*t, mock.tokens().at(0));
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);

  // Another key, or the same key for the other environment, asks for its own.
  real.addAccount(kKey, kSecret);
  KisClient otherEnv(KisKey{kKey, kSecret, "real"}, deps());
  ASSERT_TRUE(otherEnv.getToken());
  EXPECT_EQ(real.count(KisServer::kTokenPath), 1);
  mock.addAccount(kOtherKey, kOtherSecret);
  KisClient otherKey(KisKey{kOtherKey, kOtherSecret, "mock"}, deps());
  ASSERT_TRUE(otherKey.getToken());
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
}

TEST_F(KisClientTest, AnUnreadableOrLongExpiredCachedTokenIsIgnored) {
  for (const char* text : {"not json", R"({"key":"x"})", R"(["a"])",
                           R"({"key":"PSkisAppKey0000000000000000000000001","env":"mock","token":"t","exp":"soon"})",
                           // Centuries ago: the time left once overflowed into a live token (found by fuzzing).
                           R"({"key":"PSkisAppKey0000000000000000000000001","env":"mock","token":"t","exp":"1707-01-01T00:00:00Z"})"}) {
    os->credWrite("Tickwell/Korea Investment token", text);
    KisClient kis(mockKey(), deps());
    auto t = kis.getToken();
    ASSERT_TRUE(t) << text << ": " << t.error();
    EXPECT_EQ(*t, mock.tokens().back()) << text;
    clock->advance(61s);  // past the broker's one-a-minute rule
  }
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 5);
}

TEST_F(KisClientTest, ATokenIsReplacedWithAMinuteOfItsLifeLeft) {
  KisClient kis(mockKey(), deps());
  ASSERT_TRUE(kis.getToken());
  clock->advance(86400s - 61s);
  EXPECT_EQ(*kis.getToken(), mock.tokens().at(0));  // 61 s left: still used
  clock->advance(31s);
  auto t = kis.getToken();  // 30 s left: replaced
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(mock.tokens().size(), 2u);
  EXPECT_EQ(*t, mock.tokens().at(1));
  // The new token is what gets cached.
  EXPECT_EQ(Json::parse(*os->credRead("Tickwell/Korea Investment token"))["token"], mock.tokens().at(1));
  EXPECT_TRUE(kis.domesticFull("005930"));
}

TEST_F(KisClientTest, ATokenWithoutALifeLivesADay) {
  mock.setAnnouncedLife(0);
  KisClient kis(mockKey(), deps());
  ASSERT_TRUE(kis.getToken());
  EXPECT_EQ(Json::parse(*os->credRead("Tickwell/Korea Investment token"))["exp"], rfc3339(clock->now() + 86400s));
  clock->advance(86400s - 61s);
  ASSERT_TRUE(kis.getToken());
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
}

TEST_F(KisClientTest, ParallelCallsAskForOneToken) {
  KisClient kis(mockKey(), deps());
  std::vector<std::jthread> callers;
  std::atomic<int> ok{0};
  for (int i = 0; i < 6; ++i)
    callers.emplace_back([&] {
      if (kis.domesticFull("005930")) ++ok;
    });
  callers.clear();
  EXPECT_EQ(ok, 6);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
}

TEST_F(KisClientTest, TokenErrorTexts) {
  const std::string refused = "Korea Investment refused the key: ";
  struct Case {
    const char* what;
    std::function<void()> arrange;
    KisKey key;
    std::string want;
  } cases[] = {
      {"an unknown key", [] {}, KisKey{"PSunknown", kSecret, "mock"}, refused + "EGW00103 유효하지 않은 AppKey입니다."},
      {"a wrong secret", [] {}, KisKey{kKey, "wrong", "mock"}, refused + "EGW00105 유효하지 않은 AppSecret입니다."},
      {"a practice key at the real host", [] {}, KisKey{kKey, kSecret, "real"},
       refused + "EGW00103 유효하지 않은 AppKey입니다."},
      {"a second token within a minute",
       [this] {
         KisClient earlier(mockKey(), deps());
         ASSERT_TRUE(earlier.getToken());
         os->credDelete("Tickwell/Korea Investment token");
       },
       mockKey(), "Korea Investment gives out one token a minute — try again in a minute"},
      {"an HTML error page",
       [this] { mock.push(KisServer::kTokenPath, 502, "<html><body>Bad Gateway</body></html>", "text/html"); },
       mockKey(), refused + "HTTP 502"},
      {"a description without a code",
       [this] { mock.push(KisServer::kTokenPath, 401, R"({"error_description":"no such app"})"); }, mockKey(),
       refused + "no such app"},
  };
  for (auto& c : cases) {
    clock->advance(61s);
    c.arrange();
    KisClient kis(c.key, deps());
    auto t = kis.getToken();
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error(), c.want) << c.what;
  }
  // A price call without a token fails with the token's error.
  KisClient wrong(KisKey{kKey, "wrong", "mock"}, deps());
  auto q = wrong.domesticFull("005930");
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), refused + "EGW00105 유효하지 않은 AppSecret입니다.");
  EXPECT_EQ(mock.count(KisServer::kDomesticPath), 0);
}

// The machine's HTTP client's own words for a request that got no answer
// (libcurl's and WinHTTP's differ).
std::string noAnswer(const std::string& url, Millis timeout) {
  auto r = systemHttpSession()->get(url, timeout);
  return r ? "(answered)" : r.error();
}

TEST_F(KisClientTest, UnreachableAndSlowHosts) {
  KisDeps d = deps(300ms);
  d.mockHost = unreachableBase();
  const std::string refusedText = noAnswer(d.mockHost, 300ms);
  KisClient refused(mockKey(), d);
  auto t = refused.getToken();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "can't reach Korea Investment (" + refusedText + ")");

  mock.setDelay(1500ms);
  const std::string timedOut = noAnswer(mock.base(), 300ms);
  KisClient slow(mockKey(), deps(300ms));
  t = slow.getToken();
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error(), "can't reach Korea Investment (" + timedOut + ")");

  // A slow price answer fails with the request's own error.
  mock.setDelay(0ms);
  clock->advance(61s);  // the slow request got its token in the end
  KisClient kis(mockKey(), deps(300ms));
  ASSERT_TRUE(kis.getToken());
  mock.setDelay(1500ms);
  auto q = kis.domesticFull("005930");
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), timedOut);
  mock.setDelay(0ms);
}

TEST_F(KisClientTest, PriceErrorTexts) {
  KisClient kis(mockKey(), deps());
  ASSERT_TRUE(kis.getToken());
  auto domestic = [&](const std::string& code) -> std::string {
    auto q = kis.domesticFull(code);
    return q ? "ok" : q.error();
  };
  auto overseas = [&](const std::string& market, const std::string& sym) -> std::string {
    auto o = kis.overseas(market, sym);
    return o ? "ok" : o.error();
  };
  const std::string path = KisServer::kDomesticPath;

  mock.limitBurst(1);
  EXPECT_EQ(domestic("005930"), "초당 거래건수를 초과하였습니다.");
  EXPECT_EQ(domestic("999999"), "조회할 자료가 없습니다.");
  EXPECT_EQ(overseas("NASDAQ", "ZZZZQ"), "no price for ZZZZQ");  // answered with success and empty fields
  mock.setDomestic("000001", Json{{"stck_prpr", ""}, {"prdy_ctrt", "0.00"}});
  EXPECT_EQ(domestic("000001"), "no price for 000001");
  mock.push(path, 502, "<html><head><title>502 Bad Gateway</title></head></html>", "text/html");
  EXPECT_EQ(domestic("005930"), "Korea Investment sent an unreadable answer (HTTP 502)");
  mock.push(path, 200, R"({"rt_cd":"0","msg1":"ok","output":["005930"]})");
  EXPECT_EQ(domestic("005930"), "Korea Investment sent an unreadable answer (HTTP 200)");
  mock.push(path, 500, R"({"rt_cd":"1","msg_cd":"EGW00201","msg1":"   "})");
  EXPECT_EQ(domestic("005930"), "EGW00201");
  mock.push(path, 503, R"({"message":"Service Unavailable"})");
  EXPECT_EQ(domestic("005930"), "Korea Investment answered HTTP 503");
  mock.push(path, 200, R"({"rt_cd":0,"msg1":" 숫자 rt_cd "})");
  EXPECT_EQ(domestic("005930"), "숫자 rt_cd");
  // Answers without "output" have no price.
  mock.push(path, 200, R"({"rt_cd":"0","msg1":"ok"})");
  EXPECT_EQ(domestic("005930"), "no price for 005930");
  // A token the broker stopped taking before its announced end: its message.
  mock.setTokenLife(10s);
  mock.setAnnouncedLife(86400);
  clock->advance(61s);
  os->credDelete("Tickwell/Korea Investment token");
  KisClient late(mockKey(), deps());
  ASSERT_TRUE(late.getToken());
  clock->advance(11s);
  auto q = late.domesticFull("005930");
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), "기간이 만료된 token 입니다.");
}

}  // namespace
}  // namespace tw::test
