#include "market/price_check.h"

#include <cmath>

namespace tw {

bool saneQuote(double price, double change, std::initializer_list<double> others) {
  // isnormal also turns away 0, NaN, the infinities and subnormal values.
  if (!std::isnormal(price) || price < 0 || price > kMaxPrice) return false;
  if (!std::isfinite(change)) return false;
  for (double v : others)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace tw
