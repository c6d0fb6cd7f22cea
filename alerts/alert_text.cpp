#include "alerts/alert_text.h"

#include <cmath>
#include <cstdio>

#include "alerts/alert_conds.h"

namespace tw {

namespace {

// A change with its sign and two decimals.
std::string signedPercent(double v) {
  if (std::isnan(v)) return "+NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%+.2f", v);
  return buf;
}

std::string unitOf(const std::string& code, const std::string& ccy) {
  if (code == "amt") return "M " + (ccy.empty() ? std::string("USD") : ccy);
  if (code == "chg" || code == "chgo" || code == "chgh") return "%";
  if (code == "rvol") return "× the 20-day average";
  if (!ccy.empty() && ccy != "USD") return " " + ccy;
  return "";
}

}  // namespace

std::string trimNum(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char buf[512];  // a double's largest value has 309 integer digits
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  while (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::string alertText(const std::string& sym, const std::string& deck, const AlertRule& rule, const Quote& q) {
  std::string out = sym;
  out += ' ';
  out += condText(rule.C);
  // A new high or low has no value of its own to name.
  if (rule.C != "hi52" && rule.C != "lo52") {
    out += ' ';
    out += trimNum(rule.V);
    out += unitOf(rule.C, q.Ccy);
  }
  out += " · now ";
  out += trimNum(q.Price);
  out += " (";
  out += signedPercent(q.Chg);
  out += "%) · ";
  out += deck;
  return out;
}

}  // namespace tw
