#include "base/unicode_space.h"

#include <cstdint>

namespace tw {
namespace {

bool isSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The code point of the well-formed UTF-8 sequence of n bytes at p; every
// white-space character is at most three bytes long.
char32_t decode(const unsigned char* p, std::size_t n) {
  if (n == 1) return p[0];
  if (n == 2) return static_cast<char32_t>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
  return static_cast<char32_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  return 0;  // a continuation byte, a four-byte lead or no UTF-8 at all: never a space
}

bool continuations(const unsigned char* p, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return false;
  return true;
}

}  // namespace

std::size_t unicodeSpaceAt(std::string_view s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = sequenceLength(p[0]);
  if (n == 0 || n > s.size() || !continuations(p, n)) return 0;
  return isSpace(decode(p, n)) ? n : 0;
}

std::size_t unicodeSpaceBefore(std::string_view s) {
  // A space is one to three bytes: try each start that could begin one.
  for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
    std::string_view tail = s.substr(s.size() - n);
    if (sequenceLength(static_cast<unsigned char>(tail[0])) == n) return unicodeSpaceAt(tail) == n ? n : 0;
  }
  return 0;
}

std::string trimUnicodeSpace(std::string_view s) {
  while (std::size_t n = unicodeSpaceAt(s)) s.remove_prefix(n);
  while (std::size_t n = unicodeSpaceBefore(s)) s.remove_suffix(n);
  return std::string(s);
}

}  // namespace tw
