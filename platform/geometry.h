#pragma once
#include <cstdint>

namespace tw {

// A rectangle in the Windows layout: right and bottom are exclusive.
struct Rect {
  int32_t L = 0, T = 0, R = 0, B = 0;
  int32_t width() const { return R - L; }
  int32_t height() const { return B - T; }
  bool empty() const { return R <= L || B <= T; }
  bool contains(int32_t x, int32_t y) const { return L <= x && x < R && T <= y && y < B; }
  bool operator==(const Rect&) const = default;
};

struct Point {
  int32_t X = 0, Y = 0;
  bool operator==(const Point&) const = default;
};

}  // namespace tw
