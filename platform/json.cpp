#include "platform/json.h"

namespace tw {

namespace {

std::string sizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::optional<std::string> jsonBeyondLimits(std::string_view text, size_t maxBytes, int maxDepth) {
  if (text.size() > maxBytes) return "larger than " + sizeText(maxBytes);
  // Brackets inside strings do not count. In a text that is not JSON the count
  // may be off, but the parser then refuses it anyway, and parsing alone never
  // recurses; in one that is, it is exact.
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return "nested deeper than " + std::to_string(maxDepth) + " levels";
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

std::string jsonErrorText(const nlohmann::json::exception& e) {
  std::string text = e.what();
  if (text.rfind("[json.exception.", 0) == 0)
    if (size_t end = text.find("] "); end != std::string::npos) text.erase(0, end + 2);
  if (size_t read = text.find("; last read: "); read != std::string::npos) text.erase(read);
  // A number the parser could not hold is named in full ("number overflow
  // parsing '1e400'"); keep the reason, not a number that may be megabytes long.
  if (size_t quote = text.find(" '"); quote != std::string::npos && text.back() == '\'') text.erase(quote);
  constexpr size_t kLongest = 200;
  if (text.size() > kLongest) text.resize(kLongest);
  return text;
}

}  // namespace tw
