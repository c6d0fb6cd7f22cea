#pragma once
// The conditions an alert rule can watch: their codes, the words the alert
// text uses for them, and the level test against a quote.
#include <string>
#include <string_view>
#include <vector>

#include "market/quote.h"

namespace tw {

// The codes the back end evaluates: "up", "dn", "chg", "chgo", "amt", then
// those answered from past prices, "chgh", "hi52", "lo52", "rvol".
const std::vector<std::string>& alertConds();

// "crossed above", "fell below", ...; "" for a code that is not evaluated.
std::string_view condText(std::string_view code);

struct AlertTest {
  bool hit = false;
  // False when the quote cannot answer the condition (no price, no opening
  // price, a volume test on something that is not a coin, an unknown code):
  // such an evaluation does not count at all.
  bool applicable = false;
};

// The level test of one condition against a quote; touching the level counts.
AlertTest alertTest(std::string_view code, double value, const Quote& q);

}  // namespace tw
