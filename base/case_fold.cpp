// The folding table is generated from Unicode's data (scripts/gen-case-fold.py):
// a few hundred runs and entries instead of a library of tens of megabytes
// that the Windows build would have to carry as well.
#include "base/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "base/utf8.h"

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
    appendFolded(out, nextCodePoint(utf8, i));
  }
  return out;
}

}  // namespace tw
