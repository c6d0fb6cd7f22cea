#include "news/html_text.h"

#include <unordered_map>

#include <algorithm>
#include <cstring>

#include "news/html_entities.h"

namespace tw::news {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// What a browser reads for the numeric references 0x80–0x9F: the
// windows-1252 characters those bytes stand for; 0 where it keeps the value.
constexpr char32_t kC1[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The longest names in the table are 31 characters; the legacy (bare) ones 6.
constexpr std::size_t kLongestName = 32;
constexpr std::size_t kLongestBareName = 6;

bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void appendEntity(std::string& out, const HtmlEntity& e) {
  appendUtf8(out, e.first);
  if (e.second) appendUtf8(out, e.second);
}

// A numeric reference at text[i] ("&#..."); returns the length read, 0 when
// there is none.
std::size_t numericReference(std::string_view text, std::size_t i, std::string& out) {
  std::size_t j = i + 2;
  const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
  if (hex) ++j;
  const std::size_t digitsAt = j;
  uint64_t value = 0;
  while (j < text.size()) {
    int d = hex ? hexValue(text[j]) : (text[j] >= '0' && text[j] <= '9' ? text[j] - '0' : -1);
    if (d < 0) break;
    value = std::min<uint64_t>(value * (hex ? 16 : 10) + static_cast<uint64_t>(d), 0x110000);
    ++j;
  }
  if (j == digitsAt) return 0;
  if (j < text.size() && text[j] == ';') ++j;
  char32_t cp = static_cast<char32_t>(value);
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    cp = kReplacement;
  else if (cp >= 0x80 && cp <= 0x9F && kC1[cp - 0x80])
    cp = kC1[cp - 0x80];
  appendUtf8(out, cp);
  return j - i;
}

// A named reference at text[i] ("&name;" or a legacy "&name"); returns the
// length read, 0 when there is none.
std::size_t namedReference(std::string_view text, std::size_t i, std::string& out) {
  std::size_t j = i + 1;
  while (j < text.size() && j - i - 1 < kLongestName && isAlnum(text[j])) ++j;
  std::string_view name = text.substr(i + 1, j - i - 1);
  if (name.empty()) return 0;
  if (j < text.size() && text[j] == ';') {
    if (const HtmlEntity* e = findEntity(name)) {
      appendEntity(out, *e);
      return j + 1 - i;
    }
  }
  // The legacy names also stand without ";", as the longest that fits.
  for (std::size_t n = std::min(name.size(), kLongestBareName); n > 0; --n) {
    const HtmlEntity* e = findEntity(name.substr(0, n));
    if (e && e->bare) {
      appendEntity(out, *e);
      return n + 1;
    }
  }
  return 0;
}

}  // namespace

const HtmlEntity* findEntity(std::string_view name) {
  // Feeds look up a name for nearly every "&": a table hashed once beats a
  // search that measures each name it passes.
  static const std::unordered_map<std::string_view, const HtmlEntity*> byName = [] {
    std::unordered_map<std::string_view, const HtmlEntity*> m;
    m.reserve(kHtmlEntityCount);
    for (std::size_t k = 0; k < kHtmlEntityCount; ++k) m.emplace(kHtmlEntities[k].name, &kHtmlEntities[k]);
    return m;
  }();
  auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

std::string unescapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t amp = text.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(text.substr(i));
      break;
    }
    out.append(text.substr(i, amp - i));
    std::size_t used = 0;
    if (amp + 1 < text.size())
      used = text[amp + 1] == '#' ? numericReference(text, amp, out) : namedReference(text, amp, out);
    if (used == 0) {
      out += '&';
      used = 1;
    }
    i = amp + used;
  }
  return out;
}

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // Runs of plain ASCII are copied as they are.
    std::size_t start = i;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    out.append(text.substr(start, i - start));
    if (i >= text.size()) break;
    start = i;
    char32_t cp = nextCodePoint(text, i);
    if (cp == kReplacement && !(i - start == 3 && text.compare(start, 3, "\xEF\xBF\xBD") == 0))
      appendUtf8(out, kReplacement);
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

}  // namespace tw::news
