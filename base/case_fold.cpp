// The folding table is generated from Unicode's data (scripts/gen-case-fold.py):
// a few hundred runs and entries instead of a library of tens of megabytes
// that the Windows build would have to carry as well.
#include "base/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace tw {
namespace {

struct FoldRun {
  char32_t first, last;
  int32_t delta;
  uint32_t stride;
};
struct FoldMany {
  char32_t from;
  char32_t to[3];  // 0 where the folding is shorter
};

#include "base/case_fold_table.inc"

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One UTF-8 sequence at s[i]; a broken one reads as U+FFFD and moves one byte.
char32_t next(std::string_view s, size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (size_t k = 1; k < len; ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

void appendFolded(std::string& out, char32_t cp) {
  auto many = std::lower_bound(std::begin(kFoldMany), std::end(kFoldMany), cp,
                               [](const FoldMany& m, char32_t c) { return m.from < c; });
  if (many != std::end(kFoldMany) && many->from == cp) {
    for (char32_t c : many->to)
      if (c) appendUtf8(out, c);
    return;
  }
  // The last run that starts at or before cp.
  auto run = std::upper_bound(std::begin(kFoldRuns), std::end(kFoldRuns), cp,
                              [](char32_t c, const FoldRun& r) { return c < r.first; });
  if (run != std::begin(kFoldRuns)) {
    --run;
    if (cp <= run->last && (cp - run->first) % run->stride == 0)
      cp = static_cast<char32_t>(static_cast<int32_t>(cp) + run->delta);
  }
  appendUtf8(out, cp);
}

}  // namespace

std::string foldCase(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {  // ASCII, the common case
      out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
      ++i;
      continue;
    }
    appendFolded(out, next(utf8, i));
  }
  return out;
}

}  // namespace tw
