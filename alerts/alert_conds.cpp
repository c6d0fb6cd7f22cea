#include "alerts/alert_conds.h"

#include <cmath>

namespace tw {

namespace {

struct CondInfo {
  std::string_view code;
  std::string_view text;
};

constexpr CondInfo kConds[] = {
    {"up", "crossed above"},
    {"dn", "fell below"},
    {"chg", "moved more than"},
    {"chgo", "moved more than, vs the open,"},
    {"amt", "dollar volume above"},
    {"chgh", "moved more than, within 1 hour,"},
    {"hi52", "made a new 52-week high"},
    {"lo52", "made a new 52-week low"},
    {"rvol", "volume above"},
};

}  // namespace

const std::vector<std::string>& alertConds() {
  static const std::vector<std::string> codes = [] {
    std::vector<std::string> out;
    for (const auto& c : kConds) out.emplace_back(c.code);
    return out;
  }();
  return codes;
}

std::string_view condText(std::string_view code) {
  for (const auto& c : kConds)
    if (c.code == code) return c.text;
  return {};
}

AlertTest alertTest(std::string_view code, double v, const Quote& q) {
  if (q.Price <= 0) return {};
  if (code == "up") return {q.Price >= v, true};
  if (code == "dn") return {q.Price <= v, true};
  if (code == "chg") return {std::fabs(q.Chg) >= v, true};
  if (code == "chgo") {
    if (q.Open <= 0) return {};
    return {100 * std::fabs(q.Price / q.Open - 1) >= v, true};
  }
  if (code == "amt") {
    if (q.Kind != "crypto" || q.Vol <= 0) return {};
    return {q.Vol * q.Price / 1e6 >= v, true};
  }
  return {};
}

}  // namespace tw
