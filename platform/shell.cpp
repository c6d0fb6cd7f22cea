#include "platform/shell.h"

#include <algorithm>
#include <cctype>

namespace tw {

size_t addressBlankAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  const unsigned c = b(i);
  if (i >= s.size()) return 0;
  if (c <= 0x20 || c == 0x7F) return 1;
  if (c == 0xC2) return b(i + 1) >= 0x80 && b(i + 1) <= 0xA0 ? 2 : 0;  // C1 controls and the no-break space
  if (c == 0xE1) return b(i + 1) == 0x9A && b(i + 2) == 0x80 ? 3 : 0;  // U+1680
  if (c == 0xE2 && b(i + 1) == 0x80)  // U+2000 to U+200A, U+2028, U+2029, U+202F
    return (b(i + 2) >= 0x80 && b(i + 2) <= 0x8A) || b(i + 2) == 0xA8 || b(i + 2) == 0xA9 || b(i + 2) == 0xAF ? 3 : 0;
  if (c == 0xE2) return b(i + 1) == 0x81 && b(i + 2) == 0x9F ? 3 : 0;  // U+205F
  if (c == 0xE3) return b(i + 1) == 0x80 && b(i + 2) == 0x80 ? 3 : 0;  // U+3000
  return 0;
}

bool isWebAddress(const std::string& url) {
  // An address with a control character or white space in it is refused:
  // handed to the system's opener it could end the address early and pass
  // on the rest as something else.
  for (size_t i = 0; i < url.size(); ++i)
    if (addressBlankAt(url, i)) return false;
  auto lower = url.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return (lower.rfind("http://", 0) == 0 && url.size() > 7) || (lower.rfind("https://", 0) == 0 && url.size() > 8);
}

}  // namespace tw
