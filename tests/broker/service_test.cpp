// The broker in the whole program on the fake platform: connecting through
// the bound operations lets a stock deck onto the bar, the stock poller
// started by the start sequence fills its quotes and the pump sends them,
// and the keys and tokens never leave the credential store: not into the
// log, the data folder, an event or an answer to the pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/startup.h"
#include "kis_fixture.h"
#include "platform/fake/fake_shell.h"
#include "support/loopback_endpoints.h"
#include "support/temp_dir.h"

namespace tw::test {
namespace {

using namespace std::chrono_literals;

struct BrokerService : KisFixture {
  TempDir dir;
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();
  std::unique_ptr<Program> program;
  std::jthread runner;
  std::vector<std::string> answers;  // every answer and error text the pages got

  void start() {
    Platform p;
    p.shell = shell;
    p.os = os;
    p.clock = clock;
    p.net.http = systemHttpClient();  // no WebSocket: the crypto streams stay off
    p.endpoints = test::loopbackEndpoints();
    p.endpoints.kisReal = real.base();
    p.endpoints.kisMock = mock.base();
    p.configDir = dir.str();
    StartupOptions opts;
    opts.openLogFile = false;
    program = startUp(std::move(p), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!shell->running()) std::this_thread::yield();
    shell->start();
    shell->drain();
  }
  ~BrokerService() override {
    shell->quit();
    if (runner.joinable()) runner.join();
    shell->drain();
    if (program) program->svc->tasks.stopAll();
  }

  Result<Json> call(const std::string& name, Json args) {
    auto r = program->registry.call(name, args);
    answers.push_back(r ? r->dump() : r.error());
    shell->drain();
    return r;
  }
  // Moves the clock in small steps until pred holds (at most a minute).
  bool runUntil(const std::function<bool()>& pred) {
    for (int i = 0; i < 1200; ++i) {
      if (pred()) return true;
      clock->advance(50ms);
      std::this_thread::sleep_for(1ms);
      shell->drain();
    }
    return pred();
  }
  // The latest quote of a key sent to the bar in a "quotes" event.
  std::optional<Json> sent(const std::string& sym) {
    std::optional<Json> last;
    for (auto& e : shell->eventsNamed("quotes"))
      for (auto& q : e.data)
        if (q["sym"] == sym && q["price"].get<double>() > 0) last = q;
    return last;
  }
  std::vector<std::string> layoutKeys() {
    std::vector<std::string> keys;
    for (auto& line : program->svc->Layout()) keys.insert(keys.end(), line.Keys.begin(), line.Keys.end());
    return keys;
  }
};

Json stockDeck() {
  return Json::array({Json::array({Json{{"line", 1},
                                        {"name", "Stocks"},
                                        {"mk", "EQ"},
                                        {"syms", {"005930@KRX", "AAPL", "ZZZZQ@NASDAQ"}},
                                        {"parts", Json::array()},
                                        {"names", {{"AAPL", "Apple"}}},
                                        {"alerts", Json::array()},
                                        {"both", false}}})});
}

TEST_F(BrokerService, AStockDeckShowsPolledQuotesAndNoSecretLeavesTheStore) {
  start();
  ASSERT_TRUE(call("StudioPublish", stockDeck()));
  EXPECT_EQ(layoutKeys()[0], "c:BTC");  // no broker: the sample line
  auto list = call("BrokerList", Json::array());
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, Json::array());

  // A failed try first, then the key that works.
  auto bad = call("BrokerConnect", Json::array({"Korea Investment", kKey, "wrong secret", "mock"}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "Korea Investment refused the key: EGW00105 유효하지 않은 AppSecret입니다.");
  auto ok = call("BrokerConnect", Json::array({"Korea Investment", kKey, kSecret, "mock"}));
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(*ok, "Samsung Electronics 005930 · 71000 KRW · -1.25%");
  EXPECT_EQ(layoutKeys(), (std::vector<std::string>{"s:005930", "s:AAPL", "s:ZZZZQ"}));
  ASSERT_FALSE(shell->eventsNamed("layout").empty());
  EXPECT_EQ(*call("BrokerList", Json::array()), Json::parse(R"([{"name":"Korea Investment","env":"mock"}])"));

  // The poller, started with the program, brings the quotes; the pump sends them.
  ASSERT_TRUE(runUntil([&] { return sent("005930") && sent("AAPL"); }));
  Json samsung = *sent("005930");
  EXPECT_EQ(samsung["line"], 1);
  EXPECT_EQ(samsung["disp"], "SAMSUNG ELEC");
  EXPECT_EQ(samsung["tag"], "KR");
  EXPECT_EQ(samsung["ccy"], "KRW");
  EXPECT_EQ(samsung["price"], 71000.0);
  Json apple = *sent("AAPL");
  EXPECT_EQ(apple["name"], "Apple");
  EXPECT_EQ(apple["ex"], "NASDAQ");
  EXPECT_EQ(apple["ccy"], "USD");
  EXPECT_EQ(apple["price"], 190.25);
  auto stocks = call("StudioStocks", Json::array());
  ASSERT_TRUE(stocks);
  ASSERT_EQ(stocks->size(), 2u);  // the unknown ticker never got a price
  EXPECT_EQ((*stocks)[0]["sym"], "005930");
  EXPECT_EQ((*stocks)[1]["sym"], "AAPL");

  // Failures of the poll: the unknown ticker, an HTML page, the limit twice.
  auto kisLogged = [&](const std::string& text) {
    for (auto& l : logged())
      if (l.find(text) != std::string::npos) return true;
    return false;
  };
  ASSERT_TRUE(runUntil([&] { return kisLogged("[kis] ZZZZQ: no price for ZZZZQ"); }));
  mock.push(KisServer::kDomesticPath, 502, "<html><body>Bad Gateway</body></html>", "text/html");
  ASSERT_TRUE(runUntil([&] { return kisLogged("[kis] 005930: Korea Investment sent an unreadable answer (HTTP 502)"); }));
  mock.limitBurst(2, "AAPL");
  ASSERT_TRUE(runUntil([&] { return kisLogged("[kis] AAPL: 초당 거래건수를 초과하였습니다."); }));

  // While connected the store holds the key and the token, and only it.
  auto creds = os->credentials();
  ASSERT_NE(creds["Tickwell/Korea Investment"].find(kSecret), std::string::npos);
  ASSERT_NE(creds["Tickwell/Korea Investment token"].find(mock.tokens().at(0)), std::string::npos);

  // Removing ends it all.
  ASSERT_TRUE(call("BrokerRemove", Json::array({"Korea Investment"})));
  EXPECT_EQ(*call("BrokerList", Json::array()), Json::array());
  EXPECT_TRUE(os->credentials().empty());
  EXPECT_EQ(layoutKeys()[0], "c:BTC");

  // Nothing secret anywhere else.
  std::vector<std::string> secrets{kKey, kSecret};
  for (auto& t : mock.tokens()) secrets.push_back(t);
  auto leaks = [&](const std::string& where, const std::string& text) {
    for (auto& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << where << " holds " << s;
  };
  std::string log;
  for (auto& l : logged()) log += l + "\n";
  ASSERT_NE(log.find("[kis]"), std::string::npos);
  leaks("the log", log);
  int files = 0;
  for (auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    leaks(entry.path().string(), text.str());
  }
  EXPECT_GT(files, 0);  // at least the published decks
  for (auto& e : shell->events()) leaks("the event " + e.name, e.data.dump());
  for (auto& a : answers) leaks("an answer", a);
}

}  // namespace
}  // namespace tw::test
