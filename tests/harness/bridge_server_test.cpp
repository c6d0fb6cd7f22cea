#include "tools/harness/bridge_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>

#include "raw_ws.h"

namespace tw::harness {
namespace {

using test::RawWebSocket;

// A server with a few pages and a handful of operations.
class BridgeServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    big.assign(200 * 1024, 'x');
    ServerConfig config;
    config.assets = [this](const std::string& path) -> std::optional<std::string> {
      if (path == "/" || path == "/index.html") return std::string("<!doctype html><title>bar</title>");
      if (path == "/assets/big.js") return big;
      return std::nullopt;
    };
    config.call = [this](const std::string& name, const Json& args) -> Result<Json> {
      if (name == "Echo") return Json{{"args", args}};
      if (name == "Set") {
        // Slow, so that a call sent right after would overtake it if it could.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        value = args.at(0).get<int>();
        return Json(nullptr);
      }
      if (name == "Get") return Json(value.load());
      if (name == "Big") return Json(big);
      if (name == "Wait") {
        waiting.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Json(nullptr);
      }
      return fail("unknown operation");
    };
    auto s = BridgeServer::start(config);
    ASSERT_TRUE(s) << s.error();
    server = std::move(*s);
    ASSERT_GT(server->port(), 0);
  }

  // Opens a page's connection and names its window when given one. A round
  // trip makes sure the server has taken in the page (and its name) before
  // the test goes on.
  std::unique_ptr<RawWebSocket> page(const std::string& window = "") {
    auto ws = std::make_unique<RawWebSocket>();
    EXPECT_EQ(ws->open(server->port()), 101);
    if (!window.empty()) ws->send(Json{{"window", window}}.dump());
    ws->send(R"({"id": 0, "call": "Get"})");
    EXPECT_TRUE(ws->read());
    return ws;
  }

  std::string big;
  std::atomic<int> value{0};
  std::promise<void> waiting;
  std::unique_ptr<BridgeServer> server;
};

TEST_F(BridgeServerTest, ServesThePagesOverHttp) {
  httplib::Client http("127.0.0.1", server->port());
  struct Case {
    const char* path;
    int status;
    const char* type;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/index.html?window=bar2", 200, "text/html; charset=utf-8"},
      {"/assets/big.js", 200, "text/javascript; charset=utf-8"},
      {"/missing.html", 404, nullptr},
  };
  for (auto& c : cases) {
    auto r = http.Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    if (c.type) {
      EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    }
  }
  EXPECT_EQ(http.Get("/assets/big.js")->body, big);
  auto post = http.Post("/index.html", "x", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_NE(post->status, 200);
}

TEST_F(BridgeServerTest, AnswersCallsWithResultsAndErrors) {
  auto ws = page();
  ws->send(R"({"id": 1, "call": "Echo", "args": [0, "volume", "30"]})");
  EXPECT_EQ(ws->read(), R"({"id":1,"result":{"args":[0,"volume","30"]}})");
  ws->send(R"({"id": 2, "call": "Nope"})");
  EXPECT_EQ(ws->read(), R"({"id":2,"error":"unknown operation"})");
  // A malformed message with an id is answered; one without is dropped.
  ws->send(R"({"id": 3, "call": "Echo", "args": "x"})");
  EXPECT_EQ(ws->read(), R"({"id":3,"error":"Echo: arguments must be a list"})");
  ws->send("garbage");
  ws->send(R"({"id": 4, "call": "Echo"})");
  EXPECT_EQ(ws->read(), R"({"id":4,"result":{"args":[]}})");
}

// Raw frames a page's bridge module would never send, but a broken or
// hostile page can: each is answered with an error under its id, and the
// server carries on.
TEST_F(BridgeServerTest, AnswersEveryCallItCannotRead) {
  auto ws = page();
  struct Case {
    const char* what;
    std::string frame;
    const char* reason;
  } cases[] = {
      {"a lone surrogate", R"({"id": 11, "call": "Echo", "args": ["\ud800"]})", "surrogate"},
      {"a number no double holds", R"({"id": 12, "call": "Echo", "args": [1e400]})", "number overflow"},
      {"trailing text", R"({"id": 13, "call": "Echo", "args": []} x)", "syntax error"},
      {"text that is not UTF-8", "{\"id\": 14, \"call\": \"Echo\", \"args\": [\"\xc3\x28\"]}", "invalid string"},
      {"nested 50,000 deep", R"({"id": 15, "call": "Echo", "args": [)" + std::string(50'000, '[') + "]}",
       "nested deeper than 128 levels"},
      {"larger than a message may be",
       R"({"id": 16, "call": "Echo", "args": [")" + std::string(17u << 20, 'y') + "\"]}", "larger than 16 MiB"},
  };
  int id = 11;
  for (auto& c : cases) {
    ws->send(c.frame);
    auto answer = ws->read(std::chrono::seconds(30));
    ASSERT_TRUE(answer) << c.what << ": no answer";
    Json got = Json::parse(*answer);
    EXPECT_EQ(got["id"], id++) << c.what;
    ASSERT_TRUE(got["error"].is_string()) << c.what << ": " << *answer;
    std::string error = got["error"];
    EXPECT_EQ(error.rfind("Echo: the message could not be read: ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  // The same connection still carries calls.
  ws->send(R"({"id": 20, "call": "Echo", "args": [1]})");
  EXPECT_EQ(ws->read(), R"({"id":20,"result":{"args":[1]}})");
}

TEST_F(BridgeServerTest, RunsAPagesCallsInTheOrderSent) {
  auto ws = page();
  ws->send(R"({"id": 1, "call": "Set", "args": [30]})");
  ws->send(R"({"id": 2, "call": "Get"})");
  EXPECT_EQ(ws->read(), R"({"id":1,"result":null})");
  EXPECT_EQ(ws->read(), R"({"id":2,"result":30})");
}

TEST_F(BridgeServerTest, CarriesLargeMessagesWhole) {
  auto ws = page();
  std::string arg(100 * 1024, 'y');
  ws->send(Json{{"id", 1}, {"call", "Echo"}, {"args", {arg}}}.dump());
  auto echo = ws->read();
  ASSERT_TRUE(echo);
  EXPECT_EQ(Json::parse(*echo)["result"]["args"][0], arg);
  ws->send(R"({"id": 2, "call": "Big"})");
  auto answer = ws->read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer)["result"], big);
}

TEST_F(BridgeServerTest, SendsEventsToTheirWindowAndBroadcastsToAll) {
  auto card = page("card");
  auto bar = page("bar");
  auto unnamed = page();
  server->sendEvent("card", "BTC", "card");
  server->sendEvent("settings", Json{{"volume", 30}}, "");
  EXPECT_EQ(card->read(), R"({"event":"card","data":"BTC"})");
  EXPECT_EQ(card->read(), R"({"event":"settings","data":{"volume":30}})");
  // bar's first event is the broadcast: the card's never reached it.
  EXPECT_EQ(bar->read(), R"({"event":"settings","data":{"volume":30}})");
  EXPECT_EQ(unnamed->read(), R"({"event":"card","data":"BTC"})");
  EXPECT_EQ(unnamed->read(), R"({"event":"settings","data":{"volume":30}})");
}

TEST_F(BridgeServerTest, LetsOnlyItsOwnPagesAndProgramsUseTheBridge) {
  std::string port = std::to_string(server->port());
  struct Case {
    std::string path, origin;
    bool accepted;
  } cases[] = {
      {"/bridge", "", true},
      {"/bridge", "http://127.0.0.1:" + port, true},
      {"/bridge", "http://localhost:" + port, true},
      {"/bridge", "http://evil.example", false},
      {"/bridge", "http://127.0.0.1:1", false},
      {"/elsewhere", "", false},
  };
  for (auto& c : cases) {
    RawWebSocket ws;
    EXPECT_EQ(ws.open(server->port(), c.path, c.origin) == 101, c.accepted) << c.path << " " << c.origin;
  }
}

TEST_F(BridgeServerTest, StopsWithPagesConnectedAndACallRunning) {
  auto ws = page("bar");
  ws->send(R"({"id": 1, "call": "Wait"})");
  waiting.get_future().wait();
  server->stop();
  // The connection ends; no answer can come any more.
  EXPECT_FALSE(ws->read(std::chrono::milliseconds(500)));
  server->sendEvent("settings", nullptr, "");  // after the end: a no-op
}

TEST_F(BridgeServerTest, ForgetsAPageThatLeft) {
  {
    auto gone = page("card");
    gone->send(R"({"id": 1, "call": "Set", "args": [5]})");
  }
  server->sendEvent("card", "ETH", "card");
  auto ws = page();
  ws->send(R"({"id": 2, "call": "Get"})");
  auto answer = ws->read();
  ASSERT_TRUE(answer);
  EXPECT_EQ(Json::parse(*answer)["id"], 2);
}

}  // namespace
}  // namespace tw::harness
