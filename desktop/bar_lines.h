#pragma once
// What placement needs of the line layout: which bar each line sits on and
// which of the six line styles it uses.
#include <cstdint>
#include <vector>

#include "base/settings.h"

namespace tw {

struct BarLine {
  int64_t bar = 1;  // 1: the first bar and its span windows; 2: the second bar
  int64_t sty = 0;  // line style 0–5
};

struct BarHeights {
  int first = 0, second = 0;  // device-independent pixels
};

// The summed line heights of each bar; a line whose style is outside 0–5 adds nothing.
inline BarHeights barHeights(const std::vector<BarLine>& lines, const Settings& s) {
  BarHeights h;
  for (const BarLine& l : lines) {
    if (l.sty < 0 || l.sty > 5) continue;
    int add = lineHeight(s.Lines[static_cast<size_t>(l.sty)]);
    if (l.bar == 1)
      h.first += add;
    else if (l.bar == 2)
      h.second += add;
  }
  return h;
}

}  // namespace tw
