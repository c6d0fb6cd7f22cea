// The program's own reader of the pages' messages (both shells use it): a
// call from the window's page is always answered, even when its message
// cannot be read; nothing from another page or frame is.
#include "platform/page_bridge.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace tw {
namespace {

using Kind = PageMessage::Kind;

const std::string kToken = "0123456789abcdef0123456789abcdef";

// A message as the page's bridge module writes it, with args given as text.
std::string message(const std::string& args, const std::string& token = kToken, const std::string& id = "7") {
  return R"({"id":)" + id + R"(,"call":"Echo","args":)" + args + R"(,"token":")" + token + R"("})";
}

TEST(PageBridge, ReadsTheWindowsOwnCalls) {
  PageMessage m = readPageMessage(message(R"([1,"two",{"three":3}])"), kToken);
  ASSERT_EQ(m.kind, Kind::Call) << m.error;
  EXPECT_EQ(m.call.id, 7);
  EXPECT_EQ(m.call.call, "Echo");
  EXPECT_EQ(m.call.args, Json::parse(R"([1,"two",{"three":3}])"));

  // Deep enough for any document of the program's own.
  std::string deep = std::string(100, '[') + std::string(100, ']');
  EXPECT_EQ(readPageMessage(message("[" + deep + "]"), kToken).kind, Kind::Call);
}

TEST(PageBridge, AnswersACallItCannotReadWithAnError) {
  const std::string nested = std::string(48'000, '[') + std::string(48'000, ']');
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"a lone surrogate", message(R"(["\ud800"])"), "surrogate U+D800..U+DBFF"},
      {"a number no double holds", message("[1e400]"), "number overflow parsing"},
      {"trailing text", message("[]") + " and more", "syntax error"},
      {"text that is not UTF-8", message("[\"\xff\"]"), "invalid string"},
      {"nested 48,000 deep", message(nested), "nested deeper than 128 levels"},
      {"nested 129 deep", message(std::string(129, '[') + std::string(129, ']')), "nested deeper than 128 levels"},
      {"larger than a message may be", message("[\"" + std::string(kMaxBridgeMessage, 'x') + "\"]"),
       "larger than 16 MiB"},
  };
  for (auto& c : cases) {
    PageMessage m = readPageMessage(c.text, kToken);
    ASSERT_EQ(m.kind, Kind::Unreadable) << c.what << ": " << m.error;
    Json answer = refusalOf(m);
    EXPECT_EQ(answer["id"], 7) << c.what;
    ASSERT_TRUE(answer["error"].is_string()) << c.what;
    std::string error = answer["error"];
    EXPECT_EQ(error.rfind("Echo: the message could not be read: ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_LT(error.size(), 300u) << c.what << ": the error echoes the message";
    // The answer itself is a message the page can read.
    std::string written = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    EXPECT_FALSE(Json::parse(written, nullptr, false).is_discarded()) << c.what;
  }
}

TEST(PageBridge, AnswersNoOtherPageAndLogsWhatHasNoId) {
  struct Case {
    const char* what;
    std::string text;
    Kind kind;
  } cases[] = {
      {"no token", R"({"id":7,"call":"Echo","args":[]})", Kind::Foreign},
      {"another token", message("[]", "ffffffffffffffffffffffffffffffff"), Kind::Foreign},
      {"another token, broken", message("[1e400]", "ffffffffffffffffffffffffffffffff"), Kind::Foreign},
      {"a token that is no string", R"({"id":7,"call":"Echo","args":[1e400],"token":7})", Kind::Foreign},
      {"the token inside the arguments", R"({"id":7,"call":"Echo","args":[1e400,{"token":")" + kToken + R"("}]})",
       Kind::Foreign},
      {"not JSON at all", "garbage", Kind::Foreign},
      {"no id", R"({"call":"Echo","args":[],"token":")" + kToken + R"("})", Kind::Unanswerable},
      {"no id, broken", R"({"call":"Echo","args":[1e400],"token":")" + kToken + R"("})", Kind::Unanswerable},
      {"an id that is no value", message("[1e400]", kToken, "7x"), Kind::Unanswerable},
      {"the id inside the arguments", R"({"call":"Echo","args":[{"id":7},1e400],"token":")" + kToken + R"("})",
       Kind::Unanswerable},
  };
  for (auto& c : cases) EXPECT_EQ(readPageMessage(c.text, kToken).kind, c.kind) << c.what;
  // A window whose page has not been given a token yet answers nothing.
  EXPECT_EQ(readPageMessage(R"({"id":7,"call":"Echo","args":[],"token":""})", "").kind, Kind::Foreign);
}

TEST(PageBridge, FindsMembersOfBrokenObjects) {
  struct Case {
    const char* text;
    const char* key;
    std::optional<Json> found;
  } cases[] = {
      {R"({"id": 12, "args": [1e400]})", "id", Json(12)},
      {R"( { "args" : ["}", {"id": 1}], "id" : -3.5 , "x": [)", "id", Json(-3.5)},
      {R"({"call": "Set\u0041", "args": ["\ud800"]})", "call", Json("SetA")},
      {R"({"a": "\"id\": 9", "id": 4})", "id", Json(4)},
      {R"({"id": true})", "id", std::nullopt},
      {R"({"id": 5)", "id", std::nullopt},   // cut off: "5" may be the start of "50"
      {R"({"id": 5x})", "id", std::nullopt},
      {R"({"id": "\ud800"})", "id", std::nullopt},
      {R"({"x": {}} {"id": 1})", "id", std::nullopt},  // after the object has ended
      {R"([{"id": 1}])", "id", std::nullopt},
      {R"({"i)", "id", std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(memberOfBrokenObject(c.text, c.key), c.found) << c.text;
}

TEST(PageBridge, RunsTheCallOnTheRegistry) {
  Registry r;
  r.bindFn("Echo", [](Json v) { return v; });
  PageMessage m = readPageMessage(message("[[1,2]]"), kToken);
  ASSERT_EQ(m.kind, Kind::Call);
  EXPECT_EQ(answerBridgeCall(m.call, &r, nullptr), Json::parse(R"({"id":7,"result":[1,2]})"));
  m.call.call = "Nope";
  EXPECT_EQ(answerBridgeCall(m.call, &r, nullptr), Json::parse(R"({"id":7,"error":"unknown operation"})"));
}

}  // namespace
}  // namespace tw
