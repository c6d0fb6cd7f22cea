#pragma once
// Alert keys: one per deck line number, rule and symbol. Each key has its own
// edge state, frequency gate and once-flag.
#include <cstdint>
#include <string>
#include <string_view>

#include "decks/alert_rule.h"

namespace tw {

// "line|identity|symbol", where the rule's identity is its id, or
// "who|c|v" when it has none.
std::string alertKey(int64_t line, const AlertRule& rule, std::string_view sym);

// The shortest decimal that reads back as v, in exponent form ("1e+06",
// "1.5e-05") when the decimal exponent is below -4 or 6 and up; "NaN",
// "+Inf" and "-Inf" for the values that are not numbers.
std::string shortestG(double v);

}  // namespace tw
