// The broker connection: connecting a key (tried with a token and one
// price), keeping it in the credential store, listing and removing it, and
// the connection of a key kept by an earlier run.
#include <gtest/gtest.h>

#include "broker/brokers.h"
#include "kis_fixture.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

struct BrokersTest : KisFixture {
  std::shared_ptr<Brokers> br = newBrokers(deps());
  int changes = 0;
  BrokersTest() { br->onChange = [this] { ++changes; }; }
  std::optional<KisKey> storedKey() {
    auto text = os->credRead("Tickwell/Korea Investment");
    if (!text) return std::nullopt;
    return Json::parse(*text).get<KisKey>();
  }
};

TEST(ConnectedText, PriceAsPlainDecimalChangeWithSign) {
  struct Case {
    double price, chg;
    const char* want;
  } cases[] = {
      {71000, -1.25, "Samsung Electronics 005930 · 71000 KRW · -1.25%"},
      {70123.5, 0, "Samsung Electronics 005930 · 70123.5 KRW · +0.00%"},
      {71000, 2.345, "Samsung Electronics 005930 · 71000 KRW · +2.35%"},
      {1e21, 0.1, "Samsung Electronics 005930 · 1000000000000000000000 KRW · +0.10%"},
      {0, 0, "Samsung Electronics 005930 · 0 KRW · +0.00%"},
  };
  for (const auto& c : cases) EXPECT_EQ(connectedText(c.price, c.chg), c.want);
}

TEST_F(BrokersTest, ConnectingTriesTheKeyKeepsItAndListsTheBroker) {
  EXPECT_FALSE(br->connected());
  EXPECT_TRUE(br->list().empty());
  auto r = br->connect("Korea Investment", std::string("  ") + kKey + "\n", std::string("\t") + kSecret + " ", "mock");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Samsung Electronics 005930 · 71000 KRW · -1.25%");
  EXPECT_EQ(changes, 1);
  // Trimmed in what is kept and in what is sent.
  EXPECT_EQ(storedKey(), (KisKey{kKey, kSecret, "mock"}));
  EXPECT_EQ(os->credentials()["Tickwell/Korea Investment"],
            std::string(R"({"key":")") + kKey + R"(","secret":")" + kSecret + R"(","env":"mock"})");
  EXPECT_EQ(mock.requests().back().headers["appkey"], kKey);
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
  EXPECT_EQ(mock.count(KisServer::kDomesticPath), 1);
  EXPECT_EQ(mock.requests().back().params["FID_INPUT_ISCD"], "005930");
  ASSERT_TRUE(br->connected());
  EXPECT_EQ(br->list(), (std::vector<BrokerConn>{{"Korea Investment", "mock"}}));
  EXPECT_EQ(Json(br->list()).dump(), R"([{"name":"Korea Investment","env":"mock"}])");
}

TEST_F(BrokersTest, KeysPastedWithUnicodeSpaceAreTrimmed) {
  // What a copy from a web page or a chat brings along: no-break spaces,
  // ideographic and thin spaces, line ends.
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  } cases[] = {
      {"no-break spaces", "\u00A0", "\u00A0"},
      {"an ideographic space and a line separator", "\u3000", "\u2028"},
      {"a narrow no-break and a thin space", "\u202F\u2009", " "},
      {"a next-line character and a CRLF", "\u0085", "\r\n"},
  };
  for (auto& c : cases) {
    clock->advance(61s);
    br->remove("Korea Investment");
    auto r = br->connect("Korea Investment", c.before + std::string(kKey) + c.after,
                         c.before + std::string(kSecret) + c.after, "mock");
    ASSERT_TRUE(r) << c.what << ": " << r.error();
    EXPECT_EQ(storedKey(), (KisKey{kKey, kSecret, "mock"})) << c.what;
    EXPECT_EQ(mock.requests().back().headers["appkey"], kKey) << c.what;
    EXPECT_EQ(mock.requests().back().headers["appsecret"], kSecret) << c.what;
  }
  // Only the ends: a space inside is the user's and reaches the broker.
  clock->advance(61s);
  auto inside = br->connect("Korea Investment", std::string(kKey) + "\u00A0x", kSecret, "mock");
  ASSERT_FALSE(inside);
  EXPECT_EQ(inside.error(), "Korea Investment refused the key: EGW00103 유효하지 않은 AppKey입니다.");
  // Nothing but white space is no key.
  auto blank = br->connect("Korea Investment", "\u00A0\u3000", kSecret, "mock");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Enter both the app key and the app secret");
}

TEST_F(BrokersTest, OnlyTheExactRealSelectsTheRealHost) {
  real.addAccount(kKey, kSecret);
  for (const char* env : {"Real", "REAL", " real", "", "practice"}) {
    clock->advance(61s);
    auto r = br->connect("Korea Investment", kKey, kSecret, env);
    ASSERT_TRUE(r) << env << ": " << r.error();
    EXPECT_EQ(storedKey()->Env, "mock") << env;
    EXPECT_EQ(br->list()[0].Env, "mock");
  }
  EXPECT_EQ(real.requests().size(), 0u);
  auto r = br->connect("Korea Investment", kKey, kSecret, "real");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(storedKey()->Env, "real");
  EXPECT_EQ(br->list()[0].Env, "real");
  EXPECT_EQ(real.count(KisServer::kDomesticPath), 1);
}

TEST_F(BrokersTest, ReconnectingTheSameKeyReusesItsTokenAndAsksOnlyForThePrice) {
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  auto first = br->kis();
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  EXPECT_NE(br->kis(), first);  // a fresh client replaced the first
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);
  EXPECT_EQ(mock.count(KisServer::kDomesticPath), 2);
  EXPECT_EQ(mock.requests().back().headers["authorization"], "Bearer " + mock.tokens().at(0));
}

TEST_F(BrokersTest, ReconnectingAfterTheBrokerRefusedTheCachedTokenGetsANewOne) {
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  clock->advance(61s);
  mock.revokeTokens();  // the cached token, a day from its end, is no longer taken
  auto r = br->connect("Korea Investment", kKey, kSecret, "mock");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
  EXPECT_EQ(Json::parse(*os->credRead("Tickwell/Korea Investment token"))["token"], mock.tokens().at(1));
  // A restart finds the new one and asks for no other.
  auto later = newBrokers(deps());
  ASSERT_TRUE(later->kis()->domesticFull("005930"));
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 2);
}

TEST_F(BrokersTest, ConnectErrors) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string name, key, secret, env;
    std::string want;
  } cases[] = {
      {"another broker", [] {}, "Kiwoom", kKey, kSecret, "mock", "Kiwoom connects in a later version"},
      {"a name in other letters", [] {}, "korea investment", kKey, kSecret, "mock",
       "korea investment connects in a later version"},
      {"no key", [] {}, "Korea Investment", "  ", kSecret, "mock", "Enter both the app key and the app secret"},
      {"no secret", [] {}, "Korea Investment", kKey, "\n", "mock", "Enter both the app key and the app secret"},
      {"a wrong secret", [] {}, "Korea Investment", kKey, "nope", "mock",
       "Korea Investment refused the key: EGW00105 유효하지 않은 AppSecret입니다."},
      {"a real-account key as a practice one", [] {}, "Korea Investment", kOtherKey, kOtherSecret, "mock",
       "Korea Investment refused the key: EGW00103 유효하지 않은 AppKey입니다."},
      {"the per-second limit on the test price", [this] { mock.limitBurst(1); }, "Korea Investment", kKey, kSecret,
       "mock", "초당 거래건수를 초과하였습니다."},
      {"a store that does not keep the key", [this] { os->failCredWrites(true); }, "Korea Investment", kKey, kSecret,
       "mock", "the key works, but Windows did not keep it: the keyring is locked"},
      {"a test price the broker has not", [this] { mock.setDomestic("005930", Json::object()); }, "Korea Investment",
       kKey, kSecret, "mock", "no price for 005930"},
  };
  for (auto& c : cases) {
    clock->advance(61s);
    c.arrange();
    auto r = br->connect(c.name, c.key, c.secret, c.env);
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.want) << c.what;
    EXPECT_FALSE(br->connected()) << c.what;
    EXPECT_FALSE(storedKey()) << c.what;
  }
  EXPECT_EQ(changes, 0);
}

TEST_F(BrokersTest, ASecondTokenWithinAMinuteFailsTheConnect) {
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  br->remove("Korea Investment");  // the cached token goes with the key
  auto r = br->connect("Korea Investment", kKey, kSecret, "mock");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Korea Investment gives out one token a minute — try again in a minute");
  clock->advance(61s);
  EXPECT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
}

TEST_F(BrokersTest, RemovingForgetsKeyAndTokenAndDropsTheConnection) {
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  br->remove("Kiwoom");  // other names are ignored
  EXPECT_TRUE(br->connected());
  EXPECT_EQ(changes, 1);
  br->remove("Korea Investment");
  EXPECT_FALSE(br->connected());
  EXPECT_TRUE(br->list().empty());
  EXPECT_TRUE(os->credentials().empty());
  EXPECT_EQ(changes, 2);
}

TEST_F(BrokersTest, AKeyKeptEarlierConnectsAtStartWithoutAskingTheBroker) {
  ASSERT_TRUE(br->connect("Korea Investment", kKey, kSecret, "mock"));
  const size_t asked = mock.requests().size();

  auto later = newBrokers(deps());
  ASSERT_TRUE(later->connected());
  EXPECT_EQ(later->list(), (std::vector<BrokerConn>{{"Korea Investment", "mock"}}));
  EXPECT_EQ(mock.requests().size(), asked);
  // Its first call uses the token the first run cached.
  ASSERT_TRUE(later->kis()->domesticFull("005930"));
  EXPECT_EQ(mock.count(KisServer::kTokenPath), 1);

  // Nothing kept, or nothing usable: no connection.
  for (const char* kept : {"", "{}", R"({"key":"","secret":"s","env":"mock"})", "garbage"}) {
    os->credWrite("Tickwell/Korea Investment", kept);
    EXPECT_FALSE(newBrokers(deps())->connected()) << kept;
  }
  os->credDelete("Tickwell/Korea Investment");
  EXPECT_FALSE(newBrokers(deps())->connected());
}

}  // namespace
}  // namespace tw::test
