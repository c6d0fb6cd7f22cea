#pragma once
// Market lists: one row per coin of a market (an exchange and a quote
// currency), and the ranking of rows by a deck's rule.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/json.h"

namespace tw {

struct MarketRow {
  std::string S;    // coin base symbol
  std::string Nm;   // coin name; the symbol when no name is known
  double Px = 0;    // last price in the market's quote currency
  double Chg = 0;   // 24-hour change, percent
  double Amt = 0;   // 24-hour traded value, millions of the quote currency
  std::string Cat;  // "Stablecoins" or ""
  std::string Ex;   // exchange display name
  std::string Set;  // the market's quote currency

  bool operator==(const MarketRow&) const = default;
};
void to_json(Json& j, const MarketRow& r);
void from_json(const Json& j, MarketRow& r);

// One numeric condition of a rule: measure "amt" or "chg", op "≥" (at least)
// or anything else (at most), threshold v.
struct Cond {
  std::string M;
  std::string Op;
  double V = 0;

  bool operator==(const Cond&) const = default;
};
void to_json(Json& j, const Cond& c);
void from_json(const Json& j, Cond& c);

// The base symbols of rows that pass a rule, in rank order.
// by: "amt" (traded value, highest first), "chg" (change, highest first),
// "los" (change, lowest first), else the rows' order; n < 0 keeps all;
// skip is applied after the cut.
std::vector<std::string> pick(const std::vector<MarketRow>& rows, const std::string& by, int64_t n,
                              const std::vector<Cond>& conds, const std::vector<std::string>& skip,
                              const std::string& cat, bool stable, const std::string& set, const std::string& ex);

}  // namespace tw
