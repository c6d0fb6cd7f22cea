#pragma once
// The JSON type of the program: objects keep their keys in insertion order,
// so records reach files and pages with their fields in the declared order.
//
// Every text from outside the program (pages, files, answers of hosts) is read
// through readJson/parseJson, never Json::parse itself: a document is refused
// when it is larger than the reader's cap or nested deeper than kMaxJsonDepth.
// Parsing itself never recurses, but copying, comparing and writing out a
// document do, one stack frame per level; a hostile document of 50,000
// nested lists would overflow the stack of whichever thread touched it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace tw {
using Json = nlohmann::ordered_json;

// The deepest nesting of lists and objects any reader accepts. The program's
// own documents are at most about ten levels deep (a studio document with its
// decks, components and their values); 128 leaves room and is what the
// exchange and ticker readers already allow. At 128 levels the recursive
// operations above need a few tens of KiB of stack, far inside any thread's.
inline constexpr int kMaxJsonDepth = 128;

// The largest text a reader takes when its caller names no cap of its own:
// the largest file the program keeps (the studio document's cap).
inline constexpr size_t kMaxJsonBytes = size_t{64} << 20;

// Why text is beyond the limits ("larger than 16 MiB", "nested deeper than
// 128 levels"), or nullopt when it is within them. Counted without parsing
// and stopping at the first level too deep, so it costs one pass at most.
std::optional<std::string> jsonBeyondLimits(std::string_view text, size_t maxBytes = kMaxJsonBytes,
                                            int maxDepth = kMaxJsonDepth);

// A parser's exception as a short text: no "[json.exception...]" prefix, no
// echo of what was read (which may be long, or not UTF-8).
std::string jsonErrorText(const nlohmann::json::exception& e);

// The document in text, or why it was refused: beyond the limits, or not
// JSON (the parser's own words, without the text it had read).
template <typename J = Json>
Result<J> readJson(std::string_view text, size_t maxBytes = kMaxJsonBytes) {
  if (auto beyond = jsonBeyondLimits(text, maxBytes)) return fail(*beyond);
  try {
    return J::parse(text);
  } catch (const nlohmann::json::exception& e) {
    return fail(jsonErrorText(e));
  }
}

// The same for readers that only tell a document from none: a discarded value
// (is_discarded()) when text is refused.
template <typename J = Json>
J parseJson(std::string_view text, size_t maxBytes = kMaxJsonBytes) {
  if (jsonBeyondLimits(text, maxBytes)) return J(J::value_t::discarded);
  return J::parse(text, nullptr, false);
}

}  // namespace tw
