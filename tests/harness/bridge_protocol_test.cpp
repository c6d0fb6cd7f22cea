#include "tools/harness/bridge_protocol.h"

#include <gtest/gtest.h>

namespace tw::harness {
namespace {

using Kind = ClientMessage::Kind;

TEST(BridgeProtocol, ReadsCallsAndWindowNames) {
  auto call = parseClientMessage(R"({"id": 7, "call": "Set", "args": [0, "volume", "30"]})");
  ASSERT_EQ(call.kind, Kind::Call) << call.error;
  EXPECT_EQ(call.id, 7);
  EXPECT_EQ(call.name, "Set");
  EXPECT_EQ(call.args, Json::parse(R"([0, "volume", "30"])"));

  // Arguments may be left out or null: no arguments.
  for (auto text : {R"({"id": 1, "call": "Settings"})", R"({"id": 1, "call": "Settings", "args": null})"}) {
    auto m = parseClientMessage(text);
    ASSERT_EQ(m.kind, Kind::Call) << text;
    EXPECT_EQ(m.args, Json::array());
  }

  auto window = parseClientMessage(R"({"window": "bar-s2"})");
  ASSERT_EQ(window.kind, Kind::Window);
  EXPECT_EQ(window.name, "bar-s2");
}

TEST(BridgeProtocol, TellsWhyAMessageIsRefused) {
  struct Case {
    const char* text;
    const char* error;
    Json id;
  } cases[] = {
      {"not json",
       "the message could not be read: parse error at line 1, column 2: syntax error while parsing value - invalid "
       "literal",
       nullptr},
      {"[1, 2]", "the message is not a JSON object", nullptr},
      {R"({"id": 3})", "the message is neither a call nor a window", 3},
      {R"({"id": 3, "call": 5})", "\"call\" must name an operation", 3},
      {R"({"id": 3, "call": ""})", "\"call\" must name an operation", 3},
      {R"({"call": "Settings"})", "a call needs a whole-number \"id\"", nullptr},
      {R"({"id": "x", "call": "Settings"})", "a call needs a whole-number \"id\"", "x"},
      {R"({"id": 4, "call": "Set", "args": {"line": 0}})", "Set: arguments must be a list", 4},
      {R"({"window": ""})", "\"window\" must name a window", nullptr},
      {R"({"window": 2})", "\"window\" must name a window", nullptr},
  };
  for (auto& c : cases) {
    auto m = parseClientMessage(c.text);
    EXPECT_EQ(m.kind, Kind::Invalid) << c.text;
    EXPECT_EQ(m.error, c.error) << c.text;
    EXPECT_EQ(m.id, c.id) << c.text;
  }
}

// Frames from a page that cannot be read as a whole: each is refused with
// the parser's reason, and keeps its id so that the call is still answered.
TEST(BridgeProtocol, KeepsTheIdOfACallItCannotRead) {
  const std::string nested(50'000, '[');
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // what the error says after "Echo: the message could not be read: "
  } cases[] = {
      {"a lone surrogate", R"({"id": 5, "call": "Echo", "args": ["\ud800"]})", "surrogate U+D800..U+DBFF"},
      {"a number no double holds", R"({"id": 5, "call": "Echo", "args": [1e400]})", "number overflow parsing"},
      {"trailing text", R"({"id": 5, "call": "Echo", "args": []} and more)", "syntax error"},
      {"text that is not UTF-8", "{\"id\": 5, \"call\": \"Echo\", \"args\": [\"\xff\xfe\"]}", "invalid string"},
      {"cut off", R"({"id": 5, "call": "Echo", "args": [[1, 2)", "syntax error"},
      {"nested 50,000 deep", R"({"id": 5, "call": "Echo", "args": )" + nested, "nested deeper than 128 levels"},
      {"larger than a message may be", R"({"id": 5, "call": "Echo", "args": [")" + std::string(16u << 20, 'x') + "\"]}",
       "larger than 16 MiB"},
  };
  for (auto& c : cases) {
    auto m = parseClientMessage(c.text);
    EXPECT_EQ(m.kind, Kind::Invalid) << c.what;
    EXPECT_EQ(m.id, 5) << c.what;
    EXPECT_EQ(m.error.rfind("Echo: the message could not be read: ", 0), 0u) << c.what << ": " << m.error;
    EXPECT_NE(m.error.find(c.reason), std::string::npos) << c.what << ": " << m.error;
    EXPECT_LT(m.error.size(), 300u) << c.what << ": the error echoes the message";
  }
  // Ids that cannot be read, or are not whole numbers, leave nobody to answer.
  for (const char* text : {R"({"id": 5x, "call": "Echo", "args": ["\ud800"]})", R"({"id": "5", "args": [1e400]})",
                           R"({"args": [1e400], "id")", R"([{"id": 5}, 1e400])", R"({"args": [{"id": 5}, 1e400]})"}) {
    auto m = parseClientMessage(text);
    EXPECT_EQ(m.kind, Kind::Invalid) << text;
    EXPECT_TRUE(m.id.is_null()) << text;
  }
}

TEST(BridgeProtocol, WritesAnswersAndEvents) {
  EXPECT_EQ(answerMessage(5, Result<Json>(Json{{"volume", 30}})), R"({"id":5,"result":{"volume":30}})");
  EXPECT_EQ(answerMessage(6, Result<Json>(Json(nullptr))), R"({"id":6,"result":null})");
  EXPECT_EQ(answerMessage(7, Result<Json>(fail("Set: missing argument 3"))),
            R"({"id":7,"error":"Set: missing argument 3"})");
  EXPECT_EQ(eventMessage("cardclosed", nullptr), R"({"event":"cardclosed","data":null})");
  EXPECT_EQ(eventMessage("card", "BTC"), R"({"event":"card","data":"BTC"})");
}

TEST(BridgeProtocol, SurvivesTextThatIsNotUtf8) {
  std::string bad = "\xff\xfe";
  auto text = answerMessage(1, Result<Json>(Json(bad)));
  EXPECT_FALSE(Json::parse(text, nullptr, false).is_discarded());
}

TEST(BridgeProtocol, RoutesEventsByWindow) {
  struct Case {
    std::string target;
    std::optional<std::string> page;
    bool reaches;
  } cases[] = {
      {"", "bar", true},          // to every window
      {"", std::nullopt, true},   //
      {"card", "card", true},     // to its own window
      {"card", "bar", false},     // not to another
      {"card", std::nullopt, true},  // a page that never named its window hears everything
      {"bar", "bar2", false},     // names match whole
  };
  for (auto& c : cases)
    EXPECT_EQ(eventReaches(c.target, c.page), c.reaches) << c.target << " → " << c.page.value_or("(none)");
}

}  // namespace
}  // namespace tw::harness
