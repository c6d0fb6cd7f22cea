#pragma once
// The words of a fired alert, as the notification and the channels show them:
// "BTC crossed above 90000 · now 90012 (+2.31%) · Majors".
#include <string>

#include "decks/alert_rule.h"
#include "market/quote.h"

namespace tw {

std::string alertText(const std::string& sym, const std::string& deck, const AlertRule& rule, const Quote& q);

// Six decimals, then trailing zeros and a trailing point dropped: 90000,
// 1.5, 0.000123, and 0 for 0.0000001.
std::string trimNum(double v);

}  // namespace tw
