// The channels against loopback servers that speak each service's forms:
// set-up with its test message, sends and their errors, rate limits,
// time-outs and refused connections, the e-mail path, listing and removal.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "base/log.h"
#include "channels/channels.h"
#include "channels/messages.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/manual_clock.h"
#include "support/exchange_server.h"
#include "support/message_server.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

const std::string kBell = "\xF0\x9F\x94\x94 ";
const std::string kTestText = "Tickwell test \xE2\x80\x94 alerts will arrive here.";
const std::string kEmailTestText = "Tickwell test \xE2\x80\x94 email alerts will arrive here.";

class MemorySettings final : public SettingsAccess {
 public:
  Settings get() const override {
    std::lock_guard lock(m_);
    return s_;
  }
  Settings update(const std::function<void(Settings&)>& change) override {
    std::lock_guard lock(m_);
    change(s_);
    return s_;
  }

 private:
  mutable std::mutex m_;
  Settings s_;
};

struct ChannelsTest : ::testing::Test {
  test::MessageServer server;
  test::TempDir dir;
  std::shared_ptr<fake::FakeDesktop> os = std::make_shared<fake::FakeDesktop>();
  std::shared_ptr<MemorySettings> settings = std::make_shared<MemorySettings>();
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::atomic<int> settingsChanged{0};
  std::mutex logM;
  std::string logText;
  std::unique_ptr<Channels> ch;

  ChannelsTest() {
    setLogSink([this](std::string_view s) {
      std::lock_guard lock(logM);
      logText += s;
    });
    make();
  }
  ~ChannelsTest() override { setLogSink(nullptr); }

  // Channels whose Telegram Bot API and service endpoint are the loopback
  // server, with plain http to loopback allowed as tests need.
  Channels& make(bool plainLoopback = true, std::string dataDir = "") {
    ChannelsDeps d;
    d.dataDir = std::move(dataDir);
    d.os = os;
    d.http = systemHttpClient();
    d.endpoints.telegram = server.base();
    d.endpoints.api = server.base() + "/";
    d.endpoints.plainLoopback = plainLoopback;
    d.settings = settings;
    d.clock = clock;
    d.accountId = []() -> Result<std::string> { return std::string(32, 'a'); };
    d.settingsChanged = [this] { ++settingsChanged; };
    d.sendTimeout = 300ms;
    d.emailTimeout = 300ms;
    ch = std::make_unique<Channels>(std::move(d));
    return *ch;
  }

  void store(const std::string& name, const std::string& a, const std::string& b = "") {
    ASSERT_TRUE(os->credWrite(channelTarget(name), encodeChannelCfg({a, b})).ok());
  }
  std::optional<std::string> stored(const std::string& name) { return os->credRead(channelTarget(name)); }
  void emailAlerts(bool on, bool bare = false) {
    settings->update([&](Settings& s) {
      s.EmailAlerts = on;
      s.EmailBare = bare;
    });
  }
  std::string log() {
    std::lock_guard lock(logM);
    return logText;
  }
};

// A body as the server received it, parsed.
Json body(const test::Received& r) { return Json::parse(r.body); }

TEST_F(ChannelsTest, SetUpSendsATestInEachServicesForm) {
  server.addBot("123456:AbC-dE_f", "42");
  const std::string discord = server.addDiscordHook();
  const std::string slack = server.addSlackHook();
  const std::string hook = server.addPlainHook();
  struct {
    const char* name;
    std::string a, b;
    std::string stored;  // a as stored: trimmed
    std::string path;    // where the test arrives
    std::string body;
  } cases[] = {
      {"telegram", "  123456:AbC-dE_f\n", " 42 ", "123456:AbC-dE_f", "/bot123456:AbC-dE_f/sendMessage",
       R"({"chat_id":"42","text":")" + kBell + kTestText + R"("})"},
      {"discord", discord, "", discord, discord.substr(server.base().size()),
       R"({"content":")" + kBell + kTestText + R"(","allowed_mentions":{"parse":[]}})"},
      {"slack", " " + slack + " ", "", slack, slack.substr(server.base().size()),
       R"({"text":")" + kBell + kTestText + R"("})"},
      {"webhook", hook, "ignored", hook, hook.substr(server.base().size()), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ch->set(c.name, c.a, c.b);
    ASSERT_TRUE(r.ok()) << r.error();
    auto got = server.receivedAt(c.path);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].contentType, "application/json");
    if (!c.body.empty()) {
      EXPECT_EQ(got[0].body, c.body);
    } else {
      // The webhook gets the whole test record: sym "TEST", the text, all else empty.
      Fired f = body(got[0]).get<Fired>();
      EXPECT_EQ(f.Sym, "TEST");
      EXPECT_EQ(f.Text, kTestText);
      EXPECT_EQ(f.Line, 0);
      EXPECT_EQ(f.Sent, "");
      EXPECT_FALSE(f.Time.empty());
    }
    ASSERT_TRUE(stored(c.name));
    auto cfg = parseChannelCfg(*stored(c.name));
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->a, c.stored);
  }
  // A test of each set-up channel reaches its service again.
  for (const auto& c : cases) {
    ASSERT_TRUE(ch->test(c.name).ok()) << c.name;
    EXPECT_EQ(server.receivedAt(c.path).size(), 2u) << c.name;
  }
}

// Every way a send fails, with the text the user (or the alert log) sees.
TEST_F(ChannelsTest, SendErrors) {
  const std::string discord = server.addDiscordHook();
  const std::string slack = server.addSlackHook();
  const std::string hook = server.addPlainHook();
  const std::string otherHook = server.addPlainHook();  // where redirects point: it would take them
  const std::string refused = test::unreachableBase();
  server.addBot("123456:AbC-dE_f", "42");
  const std::string tg = "/bot";
  const std::string dc = "/api/webhooks/";
  const std::string sl = "/services/";
  const std::string wh = "/hook/";
  struct Case {
    const char* what;
    const char* name;
    std::string a, b;
    std::function<void()> fault;
    std::string error;
    int requests;  // how many reached the server: never a second try
  } cases[] = {
      {"not set up", "telegram", "", "", nullptr, "telegram isn't set up \xE2\x80\x94 Settings \xE2\x86\x92 Alerts", 0},
      {"not set up", "discord", "", "", nullptr, "discord isn't set up \xE2\x80\x94 Settings \xE2\x86\x92 Alerts", 0},
      {"wrong token", "telegram", "999:nope", "42", nullptr,
       "telegram answered 401 \xE2\x80\x94 check the token or address", 1},
      {"unknown chat", "telegram", "123456:AbC-dE_f", "77", nullptr,
       "telegram answered 400 \xE2\x80\x94 check the token or address", 1},
      {"bot blocked", "telegram", "123456:AbC-dE_f", "42",
       [&] {
         server.answer(tg, 403,
                       R"({"ok":false,"error_code":403,"description":"Forbidden: bot was blocked by the user"})");
       },
       "telegram answered 403 \xE2\x80\x94 check the token or address", 1},
      {"rate limit", "telegram", "123456:AbC-dE_f", "42", [&] { server.rateLimit(tg, 3600); },
       "telegram answered 429 \xE2\x80\x94 check the token or address", 1},
      {"time-out", "telegram", "123456:AbC-dE_f", "42", [&] { server.hang(tg); }, "couldn't reach telegram", 1},
      {"unknown webhook", "discord", server.base() + "/api/webhooks/1/gone", "", nullptr,
       "discord answered 404 \xE2\x80\x94 check the token or address", 1},
      {"rate limit", "discord", discord, "", [&] { server.rateLimit(dc, 3600); },
       "discord answered 429 \xE2\x80\x94 check the token or address", 1},
      {"refused", "discord", refused + "/api/webhooks/1/x", "", nullptr, "couldn't reach discord", 0},
      {"time-out", "discord", discord, "", [&] { server.hang(dc); }, "couldn't reach discord", 1},
      {"not https", "discord", "http://discord.example/api/webhooks/1/x", "", nullptr,
       "the address must start with https://", 0},
      {"revoked", "slack", server.base() + "/services/T0001/B9/revoked", "", nullptr,
       "slack answered 404 \xE2\x80\x94 check the token or address", 1},
      {"archived channel", "slack", slack, "",
       [&] { server.answer(sl, 410, "channel_is_archived", "text/html"); },
       "slack answered 410 \xE2\x80\x94 check the token or address", 1},
      {"rate limit", "slack", slack, "", [&] { server.rateLimit(sl, 30); },
       "slack answered 429 \xE2\x80\x94 check the token or address", 1},
      {"server error", "webhook", hook, "", [&] { server.answer(wh, 500, "boom", "text/plain"); },
       "webhook answered 500 \xE2\x80\x94 check the token or address", 1},
      {"redirect not followed to success", "webhook", hook, "",
       [&] { server.answer(wh, 300, "", "text/plain"); },
       "webhook answered 300 \xE2\x80\x94 check the token or address", 1},
      // The address was checked, the place it redirects to was not: never followed.
      {"redirect to plain http", "webhook", hook, "", [&] { server.redirect(wh, 307, slack); },
       "webhook answered 307 \xE2\x80\x94 check the token or address", 1},
      {"redirect", "discord", discord, "", [&] { server.redirect(dc, 308, otherHook); },
       "discord answered 308 \xE2\x80\x94 check the token or address", 1},
      {"redirect", "telegram", "123456:AbC-dE_f", "42", [&] { server.redirect(tg, 302, otherHook); },
       "telegram answered 302 \xE2\x80\x94 check the token or address", 1},
      {"rate limit", "webhook", hook, "", [&] { server.rateLimit(wh, 5); },
       "webhook answered 429 \xE2\x80\x94 check the token or address", 1},
      {"refused", "webhook", refused + "/in", "", nullptr, "couldn't reach webhook", 0},
      {"time-out", "webhook", hook, "", [&] { server.hang(wh); }, "couldn't reach webhook", 1},
      {"not https", "webhook", "ftp://me.example/in", "", nullptr, "the address must start with https://", 0},
      {"no such channel", "whatsapp", "https://wa.example/x", "", nullptr, "the address must start with https://", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.what);
    (void)os->credDelete(channelTarget(c.name));
    if (!c.a.empty()) store(c.name, c.a, c.b);
    server.clearFaults();
    if (c.fault) c.fault();
    const size_t before = server.received().size();
    auto sent = ch->sendChannel(c.name, testRecord(clock->now()));
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), c.error);
    EXPECT_EQ(server.received().size() - before, static_cast<size_t>(c.requests));
    if (!c.a.empty()) {
      EXPECT_EQ(sent.error().find(c.a), std::string::npos) << "the secret stays out of the error";
    }
  }
  EXPECT_TRUE(log().empty()) << log();
}

TEST_F(ChannelsTest, LoopbackNeedsTheTestAllowance) {
  server.addBot("1:t", "42");
  store("telegram", "1:t", "42");
  store("webhook", server.addPlainHook());
  make(/*plainLoopback=*/false);
  for (const char* name : {"telegram", "webhook"}) {
    auto sent = ch->sendChannel(name, testRecord(clock->now()));
    ASSERT_FALSE(sent.ok()) << name;
    EXPECT_EQ(sent.error(), "the address must start with https://");
  }
  EXPECT_TRUE(server.received().empty());
}

TEST_F(ChannelsTest, FailedSetUpLeavesTheChannelAsItWas) {
  server.addBot("1:good", "42");
  const std::string discord = server.addDiscordHook();
  struct Case {
    const char* what;
    const char* name;
    std::optional<std::string> before;  // the stored configuration before
    std::string a, b;
    std::string error;
  } cases[] = {
      {"token without chat", "telegram", std::nullopt, "1:good", "  ", "fill in both boxes"},
      {"chat without token", "telegram", std::nullopt, "", "42", "fill in both boxes"},
      {"no address", "discord", std::nullopt, " \t", "", "fill in both boxes"},
      {"http address, none before", "discord", std::nullopt, "http://discord.example/api/webhooks/1/x", "",
       "the address must start with https://"},
      {"http address, one before", "discord", encodeChannelCfg({discord, ""}),
       "http://discord.example/api/webhooks/1/x", "", "the address must start with https://"},
      {"wrong chat, one before", "telegram", encodeChannelCfg({"1:good", "42"}), "1:good", "77",
       "telegram answered 400 \xE2\x80\x94 check the token or address"},
      {"unparsable before", "slack", std::string("garbage"), server.base() + "/services/T/B/none", "",
       "slack answered 404 \xE2\x80\x94 check the token or address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.what);
    (void)os->credDelete(channelTarget(c.name));
    if (c.before) {
      ASSERT_TRUE(os->credWrite(channelTarget(c.name), *c.before).ok());
    }
    auto r = ch->set(c.name, c.a, c.b);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(stored(c.name), c.before);
  }
  // The channel that was set up before still works.
  EXPECT_TRUE(ch->test("telegram").ok());
  EXPECT_TRUE(ch->test("discord").ok());
}

// Below 300 is success whatever the body: it is not read, so a service that
// answers with a long page sends no failure back, nor rolls a set-up back.
TEST_F(ChannelsTest, ASuccessWithALongAnswerIsASuccess) {
  const std::string hook = server.addPlainHook();
  const std::string slack = server.addSlackHook();
  const std::string big(2 * kMiB + 5, 'x');
  server.answer("/hook/", 200, big, "text/html");
  server.answer("/services/", 201, big, "text/plain");
  auto r = ch->set("webhook", hook, "");
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(stored("webhook"));
  r = ch->set("slack", slack, "");
  EXPECT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(stored("slack"));
}

// A set-up whose test is redirected leaves nothing stored, and the place it
// pointed to got nothing.
TEST_F(ChannelsTest, ARedirectedSetUpIsRolledBack) {
  const std::string hook = server.addPlainHook();
  const std::string elsewhere = server.addPlainHook();
  server.redirect(hook.substr(server.base().size()), 307, elsewhere);
  auto r = ch->set("webhook", hook, "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "webhook answered 307 \xE2\x80\x94 check the token or address");
  EXPECT_FALSE(stored("webhook"));
  EXPECT_TRUE(server.receivedAt(elsewhere.substr(server.base().size())).empty());
}

TEST_F(ChannelsTest, ACredentialStoreThatRefusesTheWrite) {
  os->failCredWrites(true);
  auto r = ch->set("discord", server.addDiscordHook(), "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "the keyring is locked");
  EXPECT_TRUE(server.received().empty()) << "no test without a stored set-up";
  EXPECT_FALSE(stored("discord"));
}

TEST_F(ChannelsTest, ListingInOrderWithShortenedHints) {
  auto names = [&] {
    std::vector<std::string> out;
    for (const auto& c : ch->list()) out.push_back(c.Name);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"email", "telegram", "discord", "slack", "webhook"}));
  for (const auto& c : ch->list()) EXPECT_EQ(c, (ChannelInfo{c.Name, false, "", false}));

  const std::string slack = "https://hooks.slack.com/services/T0001/B0001/abcde0123456789";
  store("telegram", "1:secret", "-1001234567890");
  store("slack", slack);
  ASSERT_TRUE(os->credWrite(channelTarget("discord"), "not json").ok());
  store("webhook", "");
  emailAlerts(true, true);
  auto list = ch->list();
  ASSERT_EQ(list.size(), 5u);
  EXPECT_EQ(list[0], (ChannelInfo{"email", true, "", true})) << "no address known before the service names one";
  EXPECT_EQ(list[1], (ChannelInfo{"telegram", true, "\xE2\x80\xA6" "1234567890", false}));
  EXPECT_EQ(list[2], (ChannelInfo{"discord", false, "", false}));
  EXPECT_EQ(list[3], (ChannelInfo{"slack", true, "\xE2\x80\xA6" "0123456789", false}));
  EXPECT_EQ(list[4], (ChannelInfo{"webhook", false, "", false}));
  EXPECT_EQ(Json(list[1]).dump(), R"({"name":"telegram","set":true,"hint":"…1234567890","bare":false})");
}

TEST_F(ChannelsTest, RemoveForgetsTheChannel) {
  store("discord", server.addDiscordHook());
  ASSERT_TRUE(ch->remove("discord").ok());
  EXPECT_FALSE(stored("discord"));
  EXPECT_FALSE(ch->list()[2].Set);
  EXPECT_TRUE(ch->remove("discord").ok()) << "removing what is not there is no error";
  auto sent = ch->sendChannel("discord", testRecord(clock->now()));
  EXPECT_EQ(sent.error(), "discord isn't set up \xE2\x80\x94 Settings \xE2\x86\x92 Alerts");
}

// ---- e-mail through the service endpoint ----

TEST_F(ChannelsTest, EmailSetUpSwitchesOnAndSendsTheTest) {
  server.setAccountEmail("me@example.com");
  auto r = ch->set("email", "ignored", "ignored");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_TRUE(settings->get().EmailAlerts);
  EXPECT_GE(settingsChanged.load(), 1);
  auto got = server.receivedAt("/api/notify");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].contentType, "application/json");
  EXPECT_EQ(got[0].body, R"({"id":")" + std::string(32, 'a') + R"(","subject":"Tickwell · TEST","text":")" + kBell +
                             kEmailTestText + R"("})");
  EXPECT_EQ(ch->list()[0], (ChannelInfo{"email", true, "me@example.com", false}));

  // Bare: nothing about the alert but its line.
  ch->emailBare(true);
  EXPECT_TRUE(settings->get().EmailBare);
  ASSERT_TRUE(ch->test("email").ok());
  EXPECT_EQ(body(server.receivedAt("/api/notify").back())["subject"], "Tickwell \xC2\xB7 an alert fired");
  EXPECT_EQ(body(server.receivedAt("/api/notify").back())["text"],
            "An alert fired on line 1. Open Tickwell to see which.");

  ASSERT_TRUE(ch->remove("email").ok());
  EXPECT_FALSE(settings->get().EmailAlerts);
  auto off = ch->test("email");
  ASSERT_FALSE(off.ok());
  EXPECT_EQ(off.error().rfind("email alerts are off", 0), 0u) << off.error();
  EXPECT_EQ(server.receivedAt("/api/notify").size(), 2u) << "nothing sent while off";
}

TEST_F(ChannelsTest, TheAccountsAddressIsKeptInTheDataFolderAcrossRestarts) {
  make(true, dir.str());
  emailAlerts(true);
  EXPECT_EQ(ch->list()[0].Hint, "") << "no address known before the service names one";
  server.setAccountEmail("me@example.com");
  ASSERT_TRUE(ch->test("email").ok());
  EXPECT_EQ(ch->list()[0].Hint, "me@example.com");
  EXPECT_EQ(dir.read("account-email.json"), R"({"email":"me@example.com"})");

  // The next run shows it from the start, before any e-mail.
  make(true, dir.str());
  EXPECT_EQ(ch->list()[0], (ChannelInfo{"email", true, "me@example.com", false}));

  // The service names another address: it replaces the kept one.
  server.setAccountEmail("new@example.org");
  ASSERT_TRUE(ch->test("email").ok());
  make(true, dir.str());
  EXPECT_EQ(ch->list()[0].Hint, "new@example.org");

  // An answer whose address is no address leaves the kept one.
  for (const std::string& odd : {std::string("a@b\n2027/01/03 forged"), std::string(255, 'x')}) {
    server.setAccountEmail(odd);
    ASSERT_TRUE(ch->test("email").ok());
    EXPECT_EQ(ch->list()[0].Hint, "new@example.org");
  }
  EXPECT_EQ(dir.read("account-email.json"), R"({"email":"new@example.org"})");

  // A file that holds no address is logged and passed over.
  for (const char* bad : {"not json", "[]", R"({"email":5})", R"({"email":""})", R"({"email":"a\nb"})"}) {
    dir.write("account-email.json", bad);
    make(true, dir.str());
    EXPECT_EQ(ch->list()[0].Hint, "") << bad;
  }
  EXPECT_NE(log().find("account-email.json: not an address — the address shows after the next e-mail"),
            std::string::npos)
      << log();
}

TEST_F(ChannelsTest, BareEmailOfAnAlertOnLineTwo) {
  emailAlerts(true, true);
  server.setAccountEmail("me@example.com");
  Fired f;
  f.Line = 2;
  f.Sym = "BTC";
  f.Price = 90012;
  f.Text = "BTC crossed above 90000 \xC2\xB7 now 90012 (+2.31%) \xC2\xB7 Majors";
  ASSERT_TRUE(ch->sendChannel(channelOf("Email message"), f).ok());
  auto got = server.receivedAt("/api/notify");
  ASSERT_EQ(got.size(), 1u);
  Json sent = body(got[0]);
  EXPECT_EQ(sent["subject"], "Tickwell \xC2\xB7 an alert fired");
  EXPECT_EQ(sent["text"], "An alert fired on line 2. Open Tickwell to see which.");
  EXPECT_EQ(got[0].body.find("BTC"), std::string::npos);
  EXPECT_EQ(got[0].body.find("9001"), std::string::npos);
}

TEST_F(ChannelsTest, EmailErrors) {
  server.setAccountEmail("me@example.com");
  const std::string refused = test::unreachableBase();
  struct Case {
    const char* what;
    std::function<void()> fault;
    std::string error;
  } cases[] = {
      {"no account", [&] { server.setAccountEmail(""); }, "No account is linked to this computer yet."},
      {"rate limit", [&] { server.rateLimit("/api/notify", 600); },
       "Too many emails \xE2\x80\x94 try again in a few minutes."},
      {"refusal without a text", [&] { server.answer("/api/notify", 503, R"({"error":""})"); },
       "127.0.0.1 answered 503 Service Unavailable"},
      {"answer that is no JSON", [&] { server.answer("/api/notify", 500, "<html>oops</html>", "text/html"); },
       "127.0.0.1 answered 500 Internal Server Error"},
      {"any status but 200", [&] { server.answer("/api/notify", 202, R"({"ok":true})"); },
       "127.0.0.1 answered 202 Accepted"},
      {"time-out", [&] { server.hang("/api/notify"); }, "couldn't reach 127.0.0.1"},
  };
  emailAlerts(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.clearFaults();
    server.setAccountEmail("me@example.com");
    c.fault();
    auto sent = ch->test("email");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error(), c.error);
  }

  // A refused connection names the service's host.
  server.clearFaults();
  ChannelsDeps d;
  d.os = os;
  d.http = systemHttpClient();
  d.endpoints.api = refused;
  d.settings = settings;
  d.accountId = [] { return Result<std::string>(std::string(32, 'b')); };
  Channels elsewhere(std::move(d));
  EXPECT_EQ(elsewhere.test("email").error(), "couldn't reach 127.0.0.1");
}

TEST_F(ChannelsTest, FailedEmailSetUpSwitchesEmailAlertsBackOff) {
  server.setAccountEmail("");
  auto r = ch->set("email", "", "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "No account is linked to this computer yet.");
  EXPECT_FALSE(settings->get().EmailAlerts);
  EXPECT_FALSE(ch->list()[0].Set);
}

}  // namespace
}  // namespace tw
