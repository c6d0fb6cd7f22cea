// The channels in the running program on the fake platform, over the real
// HTTP client to loopback services: the bound operations, alerts fired
// through each channel with the outcome in the alert log, and no secret in
// the log, the settings file, the data folder or the events after a whole
// set-up, test, fire and remove cycle.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <fstream>
#include <sstream>
#include <thread>

#include "alerts/alerter.h"
#include "alerts/jsonl.h"
#include "app/startup.h"
#include "base/log.h"
#include "channels/channel_config.h"
#include "decks/deck_builders.h"
#include "market/feed.h"
#include "platform/call_lanes.h"
#include "reports/reporter.h"
#include "support/fake_platform.h"
#include "support/loopback_socket.h"
#include "support/message_server.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

struct ChannelService : ::testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  test::MessageServer server;
  std::unique_ptr<Program> program;
  std::jthread runner;
  std::mutex logM;
  std::string logText;

  void SetUp() override {
    setLogSink([this](std::string_view s) {
      std::lock_guard lock(logM);
      logText += s;
    });
  }
  TickerService& start() {
    StartupOptions opts;
    opts.openLogFile = false;
    Platform p = fake.platform(dir.str());
    p.net.http = systemHttpClient();
    p.endpoints.telegram = server.base();
    p.endpoints.api = server.base();
    p.endpoints.plainLoopback = true;
    program = startUp(std::move(p), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!fake.shell->running()) std::this_thread::yield();
    fake.shell->start();
    fake.shell->drain();
    return *program->svc;
  }
  void TearDown() override {
    fake.shell->quit();
    if (runner.joinable()) runner.join();
    fake.shell->drain();
    if (program) program->svc->tasks.stopAll();
    setLogSink(nullptr);
  }
  Result<Json> call(const std::string& name, Json args = Json::array()) {
    return program->registry.call(name, args);
  }
  std::string data(const std::string& name) { return (dir.path() / "Tickwell" / name).string(); }
  std::vector<Json> logged() {
    program->svc->alerter->waitForJobs();
    std::vector<Json> out;
    readLines(data(kAlertLog), [&](std::string_view l) { out.push_back(Json::parse(l)); });
    return out;
  }
  // Publishes one deck on PEPE with an alert per delivery choice, waits out
  // the alerts' hold and moves the price across all of them.
  void fireAlerts(const std::vector<std::string>& choices) {
    StudioLine deck = test::crypto(1, {"PEPE"});
    deck.Name = "Memes";
    for (size_t i = 0; i < choices.size(); ++i) {
      AlertRule rule;
      rule.Who = "PEPE";
      rule.C = "up";
      rule.V = 0.00002;
      rule.Grade = 2;
      rule.ID = "r" + std::to_string(i);
      rule.Ch = choices[i];
      deck.Alerts.push_back(rule);
    }
    auto published = call("StudioPublish", Json::array({Json::array({Json(deck)})}));
    ASSERT_TRUE(published.ok()) << published.error();
    TickerService& svc = *program->svc;
    Alerter& al = *svc.alerter;
    const uint64_t before = al.loopPasses();
    fake.clock->advance(91s);
    for (int i = 0; i < 1000 && al.loopPasses() == before; ++i) {
      std::this_thread::sleep_for(1ms);
      if (i % 50 == 49) fake.clock->advance(1s);
    }
    ASSERT_GT(al.loopPasses(), before);
    svc.feed->set("PEPE", "Coinbase", "USD", true, 0.00001, 0.00001, 0, 0, 1);
    al.checkAlerts(fake.clock->now());
    svc.feed->set("PEPE", "Coinbase", "USD", true, 0.000021, 0.00001, 0, 0, 1);
    al.checkAlerts(fake.clock->now());
    al.waitForJobs();
  }
  // Every record of the log by its delivery choice.
  std::map<std::string, Json> loggedByChoice() {
    std::map<std::string, Json> out;
    for (Json& r : logged()) out[r["ch"].get<std::string>()] = r;
    return out;
  }
};

// The shells' lanes with the program's own operations: set-ups that wait on
// a webhook that never answers, more of them than the quick lane has
// workers, and then a call that waits on nothing.
TEST_F(ChannelService, SetUpsStalledOnASilentWebhookHoldUpNoOtherCall) {
  start();
  const Registry& registry = program->registry;
  ASSERT_TRUE(registry.waits("ChannelSet"));
  ASSERT_FALSE(registry.waits("Quotes"));
  auto silent = std::make_unique<test::SilentServer>();
  const std::string hook = "http://127.0.0.1:" + std::to_string(silent->port()) + "/hook/never";
  std::atomic<int> setUpsDone{0};
  std::promise<bool> quotes;
  CallLanes lanes;  // after what its calls use, so it is stopped first
  for (unsigned i = 0; i < CallLanes::kQuickWorkers * 2; ++i)
    lanes.post(registry.waits("ChannelSet"), [&] {
      (void)call("ChannelSet", Json::array({"webhook", hook, ""}));
      ++setUpsDone;
    });
  lanes.post(registry.waits("Quotes"), [&] { quotes.set_value(call("Quotes").ok()); });
  // Answered while every set-up still waits for its server (they end only
  // by their 10-second time-out).
  EXPECT_TRUE(quotes.get_future().get());
  EXPECT_EQ(setUpsDone.load(), 0);
  // Closing the server ends the stalled connections; the lanes then finish.
  silent.reset();
  lanes.stop();
}

TEST_F(ChannelService, AlertsGoThroughTheirChannelsAndTheOutcomeIsLogged) {
  start();
  server.addBot("123456:AbC-dE_f", "42");
  server.setAccountEmail("me@example.com");
  const std::string hook = server.addPlainHook();
  ASSERT_TRUE(call("ChannelSet", Json::array({"telegram", "123456:AbC-dE_f", "42"})).ok());
  ASSERT_TRUE(call("ChannelSet", Json::array({"webhook", hook, ""})).ok());
  // Discord and e-mail are not set up; Slack is set up but refuses.
  const std::string slack = server.addSlackHook();
  ASSERT_TRUE(call("ChannelSet", Json::array({"slack", slack, ""})).ok());
  server.answer("/services/", 410, "channel_is_archived", "text/html");
  const size_t hookBefore = server.receivedAt("/hook/").size();

  fireAlerts({"Telegram message", "Webhook", "Discord message", "Slack message", "Email message",
              "WhatsApp message", "Toast + sound"});

  auto byChoice = loggedByChoice();
  ASSERT_EQ(byChoice.size(), 7u);
  EXPECT_EQ(byChoice["Telegram message"]["sent"], "ok");
  EXPECT_EQ(byChoice["Webhook"]["sent"], "ok");
  EXPECT_EQ(byChoice["Discord message"]["sent"], "discord isn't set up \xE2\x80\x94 Settings \xE2\x86\x92 Alerts");
  EXPECT_EQ(byChoice["Slack message"]["sent"], "slack answered 410 \xE2\x80\x94 check the token or address");
  EXPECT_EQ(byChoice["Email message"]["sent"].get<std::string>().rfind("email alerts are off", 0), 0u);
  EXPECT_EQ(byChoice["WhatsApp message"]["sent"], "") << "no channel, no send";
  EXPECT_EQ(byChoice["Toast + sound"]["sent"], "");

  // The Telegram chat got the alert's text after the bell.
  auto tg = server.receivedAt("/bot");
  ASSERT_EQ(tg.size(), 2u) << "the set-up test and the alert";
  EXPECT_EQ(Json::parse(tg[1].body)["text"],
            "\xF0\x9F\x94\x94 PEPE crossed above 0.00002 \xC2\xB7 now 0.000021 (+110.00%) \xC2\xB7 Memes");
  // The webhook got the whole record, before its send outcome was known.
  auto hooks = server.receivedAt("/hook/");
  ASSERT_EQ(hooks.size(), hookBefore + 1);
  Json posted = Json::parse(hooks.back().body);
  Json expected = byChoice["Webhook"];
  expected["sent"] = "";
  EXPECT_EQ(posted, expected);
}

TEST_F(ChannelService, EmailAlertsOnSendTheAlertOnLineOfTheBar) {
  start();
  server.setAccountEmail("me@example.com");
  ASSERT_TRUE(call("ChannelSet", Json::array({"email", "", ""})).ok());
  ASSERT_TRUE(call("EmailBare", Json::array({true})).ok());
  fireAlerts({"Email message"});
  auto records = logged();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["sent"], "ok");
  auto mails = server.receivedAt("/api/notify");
  ASSERT_EQ(mails.size(), 2u);
  Json mail = Json::parse(mails[1].body);
  EXPECT_EQ(mail["subject"], "Tickwell \xC2\xB7 an alert fired");
  EXPECT_EQ(mail["text"], "An alert fired on line 1. Open Tickwell to see which.");
  // The install id identifies this computer: the same in both, kept in the data folder.
  std::ifstream in(data("install.id"));
  std::string id;
  in >> id;
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(Json::parse(mails[0].body)["id"], id);
  EXPECT_EQ(mail["id"], id);
  auto listed = call("Channels");
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->at(0).dump(), R"({"name":"email","set":true,"hint":"me@example.com","bare":true})");
  // The address is kept beside the install id for the next run.
  std::ifstream kept(data("account-email.json"));
  std::string keptText((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  EXPECT_EQ(keptText, R"({"email":"me@example.com"})");
}

TEST_F(ChannelService, TheAddressAnEarlierRunLearnedIsListedFromTheStart) {
  std::filesystem::create_directories(dir.path() / "Tickwell");
  std::ofstream(data("account-email.json")) << R"({"email":"me@example.com"})";
  start();
  auto listed = call("Channels");
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(listed->at(0)["hint"], "me@example.com");
  EXPECT_TRUE(server.receivedAt("/api/notify").empty());
}

// The daily usage record names "channels" once a channel other than e-mail
// is set up, and is sent under the same install id as the e-mails.
TEST_F(ChannelService, UsageRecordCountsChannelsUnderTheSameInstallId) {
  TickerService& svc = start();
  svc.Set(0, "reportsAsked", "on");  // the user kept the defaults at the welcome
  server.setAccountEmail("me@example.com");
  ASSERT_TRUE(call("ChannelSet", Json::array({"email", "", ""})).ok());
  auto featsSent = [&] {
    svc.reporter->sendUsage("2026-12-15", 5);
    auto posts = server.receivedAt("/api/usage");
    EXPECT_FALSE(posts.empty());
    return posts.empty() ? Json() : Json::parse(posts.back().body);
  };
  Json onlyEmail = featsSent();
  EXPECT_EQ(onlyEmail["feats"].dump().find("\"channels\""), std::string::npos) << onlyEmail.dump();

  ASSERT_TRUE(call("ChannelSet", Json::array({"discord", server.addDiscordHook(), ""})).ok());
  Json withDiscord = featsSent();
  EXPECT_NE(withDiscord["feats"].dump().find("\"channels\""), std::string::npos) << withDiscord.dump();

  auto mails = server.receivedAt("/api/notify");
  ASSERT_FALSE(mails.empty());
  EXPECT_EQ(withDiscord["id"], Json::parse(mails[0].body)["id"]);
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(ChannelService, NoSecretOutsideTheCredentialStoreAfterAWholeCycle) {
  start();
  const std::string token = "7788990011:AAHsecretBotTokenNeverElsewhere_x1";
  const std::string chat = "-1009988776655";
  server.addBot(token, chat);
  server.setAccountEmail("me@example.com");
  const std::string discord = server.addDiscordHook();
  const std::string slack = server.addSlackHook();
  const std::string hook = server.addPlainHook();
  auto lastSegment = [](const std::string& url) { return url.substr(url.rfind('/') + 1); };
  // Whole secrets, and the secret part of each address.
  const std::vector<std::string> secrets = {token,   discord, lastSegment(discord), slack, lastSegment(slack),
                                            hook,    lastSegment(hook), "AAHsecretBotToken"};

  // Set-up, including a failed one and one with an address that is not https.
  ASSERT_TRUE(call("ChannelSet", Json::array({"telegram", token, chat})).ok());
  ASSERT_TRUE(call("ChannelSet", Json::array({"discord", discord, ""})).ok());
  ASSERT_TRUE(call("ChannelSet", Json::array({"slack", slack, ""})).ok());
  ASSERT_TRUE(call("ChannelSet", Json::array({"webhook", hook, ""})).ok());
  ASSERT_TRUE(call("ChannelSet", Json::array({"email", "", ""})).ok());
  auto notHttps = call("ChannelSet", Json::array({"discord", "http://discord.example/api/webhooks/9/" + token, ""}));
  ASSERT_FALSE(notHttps.ok());
  EXPECT_EQ(notHttps.error(), "the address must start with https://");
  server.rateLimit("/api/webhooks/", 30);
  ASSERT_FALSE(call("ChannelTest", Json::array({"discord"})).ok());
  server.clearFaults();
  for (const char* name : {"telegram", "discord", "slack", "webhook", "email"})
    ASSERT_TRUE(call("ChannelTest", Json::array({name})).ok()) << name;
  auto listed = call("Channels");
  ASSERT_TRUE(listed.ok());
  EXPECT_EQ(listed->size(), 5u);

  // Alerts through every channel.
  fireAlerts({"Telegram message", "Discord message", "Slack message", "Webhook", "Email message"});
  for (auto& [choice, record] : loggedByChoice()) EXPECT_EQ(record["sent"], "ok") << choice;

  // Removal.
  for (const char* name : {"telegram", "discord", "slack", "webhook", "email"})
    ASSERT_TRUE(call("ChannelRemove", Json::array({name})).ok()) << name;
  auto after = call("Channels");
  ASSERT_TRUE(after.ok());
  for (const Json& c : *after) EXPECT_FALSE(c["set"].get<bool>()) << c.dump();
  EXPECT_TRUE(fake.os->credentials().empty()) << "nothing is left in the credential store";
  fake.shell->drain();

  // Where secrets must never be: the log, every file of the data folder
  // (settings, alert log, install id), every event sent to the pages and
  // every listing of the channels.
  std::vector<std::pair<std::string, std::string>> places;
  {
    std::lock_guard lock(logM);
    places.emplace_back("log", logText);
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.is_regular_file()) places.emplace_back(entry.path().string(), readAll(entry.path()));
  for (const auto& e : fake.shell->events()) places.emplace_back("event " + e.name, e.data.dump());
  places.emplace_back("Channels", listed->dump());
  ASSERT_TRUE(std::filesystem::exists(data("settings.json")));
  for (const auto& [where, text] : places)
    for (const std::string& secret : secrets)
      EXPECT_EQ(text.find(secret), std::string::npos) << where << " holds " << secret;
}

TEST_F(ChannelService, OperationsAreBound) {
  start();
  for (const char* op : {"Channels", "ChannelSet", "ChannelTest", "ChannelRemove", "EmailBare"})
    EXPECT_TRUE(program->registry.has(op)) << op;
  auto missing = call("ChannelSet", Json::array({"telegram", "123:x", ""}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "fill in both boxes");
  ASSERT_TRUE(call("EmailBare", Json::array({true})).ok());
  EXPECT_TRUE(program->svc->settingsStore->get().EmailBare);
  fake.shell->drain();
  auto settingsEvents = fake.shell->eventsNamed("settings");
  ASSERT_FALSE(settingsEvents.empty()) << "the pages hear of the change";
  EXPECT_EQ(settingsEvents.back().data["emailBare"], true);
}

}  // namespace
}  // namespace tw
