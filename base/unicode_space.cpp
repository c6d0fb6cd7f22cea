#include "base/unicode_space.h"

#include "base/utf8.h"

namespace tw {

std::size_t unicodeSpaceAt(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t n = 0;
  // A broken sequence reads as U+FFFD, which is no space.
  return isUnicodeSpace(nextCodePoint(s, n)) ? n : 0;
}

std::size_t unicodeSpaceBefore(std::string_view s) {
  // A space is one to three bytes: the last code point starts at the last
  // byte that is no continuation byte.
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    const auto b = static_cast<unsigned char>(s[s.size() - n]);
    if ((b & 0xC0) != 0x80) return unicodeSpaceAt(s.substr(s.size() - n)) == n ? n : 0;
  }
  return 0;
}

std::string trimUnicodeSpace(std::string_view s) {
  while (std::size_t n = unicodeSpaceAt(s)) s.remove_prefix(n);
  while (std::size_t n = unicodeSpaceBefore(s)) s.remove_suffix(n);
  return std::string(s);
}

}  // namespace tw
