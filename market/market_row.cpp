#include "market/market_row.h"

#include <algorithm>
#include <set>

namespace tw {

void to_json(Json& j, const MarketRow& r) {
  j = Json{{"s", r.S},     {"nm", r.Nm},   {"px", r.Px}, {"chg", r.Chg},
           {"amt", r.Amt}, {"cat", r.Cat}, {"ex", r.Ex}, {"set", r.Set}};
}

namespace {
std::string textAt(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
double numberAt(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}
}  // namespace

void from_json(const Json& j, MarketRow& r) {
  r = MarketRow{};
  if (!j.is_object()) return;
  r.S = textAt(j, "s");
  r.Nm = textAt(j, "nm");
  r.Px = numberAt(j, "px");
  r.Chg = numberAt(j, "chg");
  r.Amt = numberAt(j, "amt");
  r.Cat = textAt(j, "cat");
  r.Ex = textAt(j, "ex");
  r.Set = textAt(j, "set");
}

void to_json(Json& j, const Cond& c) { j = Json{{"m", c.M}, {"op", c.Op}, {"v", c.V}}; }

void from_json(const Json& j, Cond& c) {
  c = Cond{};
  if (!j.is_object()) return;
  c.M = textAt(j, "m");
  c.Op = textAt(j, "op");
  c.V = numberAt(j, "v");
}

namespace {

bool holds(const MarketRow& row, const Cond& c) {
  double m;
  if (c.M == "amt")
    m = row.Amt;
  else if (c.M == "chg")
    m = row.Chg;
  else
    return false;
  return c.Op == "≥" ? m >= c.V : m <= c.V;
}

}  // namespace

std::vector<std::string> pick(const std::vector<MarketRow>& rows, const std::string& by, int64_t n,
                              const std::vector<Cond>& conds, const std::vector<std::string>& skip,
                              const std::string& cat, bool stable, const std::string& set, const std::string& ex) {
  std::vector<const MarketRow*> kept;
  for (auto& row : rows) {
    if (row.Ex != ex || row.Set != set) continue;
    if (!cat.empty() && cat != "All" && row.Cat != cat) continue;
    if (!stable && row.Cat == "Stablecoins" && cat != "Stablecoins") continue;
    if (!std::all_of(conds.begin(), conds.end(), [&](const Cond& c) { return holds(row, c); })) continue;
    kept.push_back(&row);
  }
  if (by == "los")
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->Chg < b->Chg; });
  else if (by == "amt")
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->Amt > b->Amt; });
  else if (by == "chg")
    std::stable_sort(kept.begin(), kept.end(), [](auto* a, auto* b) { return a->Chg > b->Chg; });
  if (n >= 0 && static_cast<uint64_t>(n) < kept.size()) kept.resize(static_cast<size_t>(n));
  std::set<std::string_view> skipped(skip.begin(), skip.end());
  std::vector<std::string> out;
  for (auto* row : kept)
    if (!skipped.count(row->S)) out.push_back(row->S);
  return out;
}

}  // namespace tw
