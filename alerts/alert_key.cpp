#include "alerts/alert_key.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tw {

std::string shortestG(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  // The shortest digits that read back, in scientific form: d[.ddd]e±x.
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  if (ec != std::errc()) return "0";
  std::string_view sci(buf, end - buf);
  size_t e = sci.find('e');
  std::string_view mant = sci.substr(0, e);
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  bool neg = mant.front() == '-';
  if (neg) mant.remove_prefix(1);
  std::string digitsOnly;
  for (char c : mant)
    if (c != '.') digitsOnly += c;

  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digitsOnly.substr(0, 1);
    if (digitsOnly.size() > 1) out += "." + digitsOnly.substr(1);
    char ebuf[16];
    std::snprintf(ebuf, sizeof ebuf, "e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    return out + ebuf;
  }
  if (exp < 0) return out + "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digitsOnly;
  size_t intLen = static_cast<size_t>(exp) + 1;
  if (digitsOnly.size() <= intLen) return out + digitsOnly + std::string(intLen - digitsOnly.size(), '0');
  return out + digitsOnly.substr(0, intLen) + "." + digitsOnly.substr(intLen);
}

std::string alertKey(int64_t line, const AlertRule& rule, std::string_view sym) {
  std::string key = std::to_string(line);
  key += '|';
  if (!rule.ID.empty()) {
    key += rule.ID;
  } else {
    key += rule.Who;
    key += '|';
    key += rule.C;
    key += '|';
    key += shortestG(rule.V);
  }
  key += '|';
  key += sym;
  return key;
}

}  // namespace tw
