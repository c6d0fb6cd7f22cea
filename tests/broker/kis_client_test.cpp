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
  for (const std::string& text : std::initializer_list<std::string>{"not json", R"({"key":"x"})", R"(["a"])",
                           R"({"key":"PSkisAppKey0000000000000000000000001","env":"mock","token":"t","exp":"soon"})",
                           // Centuries ago: the time left once overflowed into a live token (found by fuzzing).
                           R"({"key":"PSkisAppKey0000000000000000000000001","env":"mock","token":"t","exp":"1707-01-01T00:00:00Z"})",
                           // Kept by a version that took any token: too long, or not fit for a header.
                           Json{{"key", kKey}, {"env", "mock"}, {"token", std::string(900 * 1024, 't')},
                                {"exp", "2100-01-01T00:00:00Z"}}.dump(),
                           Json{{"key", kKey}, {"env", "mock"}, {"token", "t\r\nx: 1"}, {"exp", "2100-01-01T00:00:00Z"}}.dump()}) {
    os->credWrite("Tickwell/Korea Investment token", text);
    KisClient kis(mockKey(), deps());
    auto t = kis.getToken();
    ASSERT_TRUE(t) << text.substr(0, 80) << ": " << t.error();
    EXPECT_EQ(*t, mock.tokens().back()) << text.substr(0, 80);
    clock->advance(61s);  // past the broker's one-a-minute rule
  }
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 7);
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
}

// The broker's refusals of the token a price request carried, in its form:
// rt_cd "1", the code in msg_cd, the sentence in msg1.
std::string tokenRefusal(const char* code, const char* msg) {
  return Json{{"rt_cd", "1"}, {"msg_cd", code}, {"msg1", msg}}.dump();
}

std::string cachedToken(fake::FakeDesktop& os) {
  auto text = os.credRead("Tickwell/Korea Investment token");
  return text ? Json::parse(*text).value("token", "") : "";
}

TEST_F(KisClientTest, ARefusedTokenIsDroppedAndReplacedOncePerRefusal) {
  // Expired before its announced end, and revoked: each is dropped, here and
  // in the cache, and the call goes through with a new token.
  mock.setTokenLife(10s);
  mock.setAnnouncedLife(86400);
  KisClient kis(mockKey(), deps());
  ASSERT_TRUE(kis.getToken());
  clock->advance(61s);  // expired at the broker, and past its one-a-minute rule
  auto q = kis.domesticFull("005930");
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(q->Price, 71000);
  ASSERT_EQ(mock.tokens().size(), 2u);
  EXPECT_EQ(cachedToken(*os), mock.tokens().at(1));
  EXPECT_EQ(mock.priceRequests().back().headers["authorization"], "Bearer " + mock.tokens().at(1));

  mock.setTokenLife(86400s);
  clock->advance(61s);
  mock.revokeTokens();
  ASSERT_TRUE(kis.domesticFull("005930"));
  ASSERT_EQ(mock.tokens().size(), 3u);
  EXPECT_EQ(cachedToken(*os), mock.tokens().at(2));

  // A cached token the broker does not know (a restart, a reconnect of the
  // same key) is replaced the same way.
  clock->advance(61s);
  mock.revokeTokens();
  KisClient restarted(mockKey(), deps());
  ASSERT_TRUE(restarted.overseas("NASDAQ", "AAPL"));
  ASSERT_EQ(mock.tokens().size(), 4u);
  EXPECT_EQ(cachedToken(*os), mock.tokens().at(3));

  // Refused again with the new token: the caller gets the broker's message,
  // and no third token is asked for.
  clock->advance(61s);
  const size_t tokensBefore = mock.tokens().size();
  for (const char* code : {"EGW00123", "EGW00121"})
    mock.push(KisServer::kDomesticPath, 500, tokenRefusal(code, "기간이 만료된 token 입니다."));
  auto twice = restarted.domesticFull("005930");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error(), "기간이 만료된 token 입니다.");
  EXPECT_EQ(mock.tokens().size(), tokensBefore + 1);

  // The token not found (EGW00122) counts as a refusal; other errors leave
  // the token alone.
  clock->advance(61s);
  mock.push(KisServer::kDomesticPath, 500, tokenRefusal("EGW00122", "token을 찾을 수 없습니다."));
  ASSERT_TRUE(restarted.domesticFull("005930"));
  EXPECT_EQ(mock.tokens().size(), tokensBefore + 2);
  clock->advance(61s);
  mock.push(KisServer::kDomesticPath, 500, tokenRefusal("EGW00201", "초당 거래건수를 초과하였습니다."));
  EXPECT_FALSE(restarted.domesticFull("005930"));
  EXPECT_EQ(mock.tokens().size(), tokensBefore + 2);
  EXPECT_EQ(cachedToken(*os), mock.tokens().back());
}

TEST_F(KisClientTest, AfterATokenFailureNoNewRequestForAMinuteLoggedOnce) {
  auto noTokenLines = [this] {
    int n = 0;
    for (auto& l : logged()) n += l.find("[kis] no token: ") != std::string::npos;
    return n;
  };
  // A refused key: one request, then the same error for a minute.
  KisClient wrong(KisKey{kKey, "wrong", "mock"}, deps());
  const std::string refused = "Korea Investment refused the key: EGW00105 유효하지 않은 AppSecret입니다.";
  for (int i = 0; i < 30; ++i) {
    auto t = wrong.getToken();
    ASSERT_FALSE(t);
    EXPECT_EQ(t.error(), refused);
    clock->advance(1s);
  }
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
  clock->advance(29s);
  EXPECT_FALSE(wrong.domesticFull("005930"));
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
  EXPECT_EQ(noTokenLines(), 1);
  clock->advance(1s);  // 60 s after the failure
  EXPECT_FALSE(wrong.getToken());
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
  EXPECT_EQ(noTokenLines(), 2);
  EXPECT_EQ(mock.count(KisServer::kDomesticPath), 0);

  // A refused token within the broker's one-a-minute window: the new token
  // is refused, and nothing is asked until the minute is over.
  KisClient kis(mockKey(), deps());
  ASSERT_TRUE(kis.getToken());
  clock->advance(5s);
  mock.revokeTokens();
  auto q = kis.domesticFull("005930");
  ASSERT_FALSE(q);
  EXPECT_EQ(q.error(), "Korea Investment gives out one token a minute — try again in a minute");
  const int asked = mock.count(KisServer::kTokenPath);
  for (int i = 0; i < 59; ++i) {
    EXPECT_FALSE(kis.domesticFull("005930"));
    clock->advance(1s);
  }
  EXPECT_EQ(mock.count(KisServer::kTokenPath), asked);
  EXPECT_EQ(noTokenLines(), 3);
  clock->advance(1s);
  auto later = kis.domesticFull("005930");
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(mock.count(KisServer::kTokenPath), asked + 1);
  // Unreachable counts as a failure too: a dead host is not asked in a loop.
  KisDeps d = deps(300ms);
  d.mockHost = unreachableBase();
  KisClient away(KisKey{kOtherKey, kOtherSecret, "mock"}, d);
  EXPECT_FALSE(away.getToken());
  EXPECT_FALSE(away.getToken());
  EXPECT_EQ(noTokenLines(), 4);
}

TEST_F(KisClientTest, ATokenTooLongOrUnfitForAHeaderIsRefused) {
  struct Case {
    const char* what;
    std::string token;
    std::string want;
  } cases[] = {
      {"900 KB", std::string(900 * 1024, 'a'), "Korea Investment sent a token longer than 4096 bytes"},
      {"one byte over", std::string(4097, 'a'), "Korea Investment sent a token longer than 4096 bytes"},
      {"a line end", "eyJ0eXAi.abc\r\nx-injected: 1", "Korea Investment sent a token with characters a header cannot carry"},
      {"a space", "eyJ0eXAi abc", "Korea Investment sent a token with characters a header cannot carry"},
  };
  for (auto& c : cases) {
    clock->advance(61s);
    mock.push(KisServer::kTokenPath, 200,
              Json{{"access_token", c.token}, {"token_type", "Bearer"}, {"expires_in", 86400}}.dump());
    KisClient kis(mockKey(), deps());
    auto t = kis.getToken();
    ASSERT_FALSE(t) << c.what;
    EXPECT_EQ(t.error(), c.want) << c.what;
    EXPECT_FALSE(os->credRead("Tickwell/Korea Investment token")) << c.what << ": nothing cached";
  }
  // The longest one allowed is kept.
  clock->advance(61s);
  const std::string longest(4096, 'b');
  mock.push(KisServer::kTokenPath, 200, Json{{"access_token", longest}, {"expires_in", 86400}}.dump());
  KisClient kis(mockKey(), deps());
  auto t = kis.getToken();
  ASSERT_TRUE(t) << t.error();
  EXPECT_EQ(*t, longest);
  EXPECT_EQ(cachedToken(*os), longest);
}

}  // namespace
}  // namespace tw::test
