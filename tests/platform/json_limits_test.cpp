// The one reader of outside JSON: documents beyond its size or depth are
// refused with the reason, before any recursive work is done on them.
#include <gtest/gtest.h>

#include "platform/json.h"

namespace tw {
namespace {

std::string nested(int levels, char open = '[', char close = ']') {
  return std::string(static_cast<size_t>(levels), open) + std::string(static_cast<size_t>(levels), close);
}

TEST(JsonLimits, RefusesDocumentsTooDeepOrTooLarge) {
  std::string objects;
  for (int i = 0; i < 200; ++i) objects += R"({"a":)";
  objects += "1" + std::string(200, '}');
  struct Case {
    const char* what;
    std::string text;
    size_t maxBytes;
    std::optional<std::string> refused;
  } cases[] = {
      {"lists 128 deep", nested(128), kMaxJsonBytes, std::nullopt},
      {"lists 129 deep", nested(129), kMaxJsonBytes, "nested deeper than 128 levels"},
      {"lists 50,000 deep", nested(50'000), kMaxJsonBytes, "nested deeper than 128 levels"},
      {"objects 200 deep", objects, kMaxJsonBytes, "nested deeper than 128 levels"},
      {"brackets in strings", "[\"" + std::string(500, '[') + "\\\"" + std::string(500, '{') + "\"]", kMaxJsonBytes,
       std::nullopt},
      {"many shallow lists", "[" + std::string(1000, '[') + "]]" , kMaxJsonBytes, "nested deeper than 128 levels"},
      {"side by side", [] {
         std::string s = "[";
         for (int i = 0; i < 1000; ++i) s += (i ? "," : "") + nested(100);
         return s + "]";
       }(), kMaxJsonBytes, std::nullopt},
      {"at the cap", "[" + std::string(1022, ' ') + "]", 1024, std::nullopt},
      {"over the cap", "[" + std::string(1023, ' ') + "]", 1024, "larger than 1 KiB"},
      {"over a MiB cap", std::string((1u << 20) + 1, ' '), 1u << 20, "larger than 1 MiB"},
      {"over an odd cap", "[1]", 2, "larger than 2 bytes"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(jsonBeyondLimits(c.text, c.maxBytes), c.refused) << c.what;
    Result<Json> read = readJson(c.text, c.maxBytes);
    if (c.refused) {
      EXPECT_FALSE(read.ok()) << c.what;
      if (!read) {
        EXPECT_EQ(read.error(), *c.refused) << c.what;
      }
      EXPECT_TRUE(parseJson(c.text, c.maxBytes).is_discarded()) << c.what;
      EXPECT_TRUE(parseJson<nlohmann::json>(c.text, c.maxBytes).is_discarded()) << c.what;
    } else if (c.text.find_first_not_of(' ') != std::string::npos) {
      EXPECT_TRUE(read.ok()) << c.what << ": " << (read ? "" : read.error());
    }
  }
}

TEST(JsonLimits, SaysWhyATextIsNoJsonInFewWords) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {R"(["\ud800"])",
       "parse error at line 1, column 9: syntax error while parsing value - invalid string: surrogate U+D800..U+DBFF "
       "must be followed by U+DC00..U+DFFF"},
      {"[1e400]", "number overflow parsing"},
      {"[1" + std::string(5000, '0') + "e400]", "number overflow parsing"},
      {"[1] x", "parse error at line 1, column 5: syntax error while parsing value - invalid literal"},
  };
  for (auto& c : cases) {
    auto read = readJson(c.text);
    ASSERT_FALSE(read.ok()) << c.text.substr(0, 40);
    EXPECT_EQ(read.error().substr(0, std::string(c.error).size()), c.error) << c.text.substr(0, 40);
    EXPECT_LE(read.error().size(), 200u);
  }
  // Invalid UTF-8 inside a long string: the reason, not the string.
  auto read = readJson("[\"" + std::string(100'000, 'a') + "\xff\"]");
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().find("aaaa"), std::string::npos) << read.error();
}

}  // namespace
}  // namespace tw
