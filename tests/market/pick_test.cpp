// Ranking market rows by a deck's rule.
#include <gtest/gtest.h>

#include "market/market_row.h"

namespace tw {
namespace {

MarketRow row(const char* s, double amt, double chg, const char* cat = "", const char* ex = "Coinbase",
              const char* set = "USD") {
  MarketRow r;
  r.S = s;
  r.Nm = s;
  r.Amt = amt;
  r.Chg = chg;
  r.Cat = cat;
  r.Ex = ex;
  r.Set = set;
  return r;
}

using Strings = std::vector<std::string>;

TEST(Pick, RanksCutsAndSkips) {
  std::vector<MarketRow> rows = {row("A", 5, 1), row("B", 9, -7), row("C", 9, 4), row("D", 1, -2),
                                 row("USDC", 50, 0, "Stablecoins"), row("E", 3, 5, "", "Binance", "USDT"),
                                 row("F", 7, 5)};
  std::vector<Cond> none;
  struct Case {
    const char* name;
    std::string by;
    int64_t n;
    std::vector<Cond> conds;
    Strings skip;
    std::string cat;
    bool stable;
    std::string set, ex;
    Strings want;
  } cases[] = {
      {"top by value, ties in row order", "amt", 3, none, {}, "All", false, "USD", "Coinbase", {"B", "C", "F"}},
      {"losers first", "los", 2, none, {}, "All", false, "USD", "Coinbase", {"B", "D"}},
      {"gainers first", "chg", -1, none, {}, "", false, "USD", "Coinbase", {"F", "C", "A", "D", "B"}},
      {"unknown order keeps rows", "zzz", -1, none, {}, "All", false, "USD", "Coinbase", {"A", "B", "C", "D", "F"}},
      {"n 0 keeps none", "amt", 0, none, {}, "All", false, "USD", "Coinbase", {}},
      {"stablecoins left out", "amt", 1, none, {}, "All", false, "USD", "Coinbase", {"B"}},
      {"stablecoins kept when asked for", "amt", 1, none, {}, "All", true, "USD", "Coinbase", {"USDC"}},
      {"stable category alone", "amt", -1, none, {}, "Stablecoins", false, "USD", "Coinbase", {"USDC"}},
      {"skip after the cut", "amt", 5, none, {"C"}, "All", false, "USD", "Coinbase", {"B", "F", "A", "D"}},
      {"chg at least 5 keeps exactly 5", "", -1, {{"chg", "≥", 5}}, {}, "All", false, "USD", "Coinbase", {"F"}},
      {"chg at most 5 keeps exactly 5", "", -1, {{"chg", "≤", 5}}, {}, "All", false, "USD", "Coinbase",
       {"A", "B", "C", "D", "F"}},
      {"two conditions", "amt", -1, {{"amt", "≥", 5}, {"chg", "≤", 1}}, {}, "All", false, "USD", "Coinbase",
       {"B", "A"}},
      {"unknown measure passes nothing", "amt", -1, {{"px", "≥", 0}}, {}, "All", false, "USD", "Coinbase", {}},
      {"exchange name is case-sensitive", "amt", -1, none, {}, "All", false, "USD", "coinbase", {}},
      {"other market", "amt", -1, none, {}, "All", false, "USDT", "Binance", {"E"}},
  };
  for (auto& c : cases)
    EXPECT_EQ(pick(rows, c.by, c.n, c.conds, c.skip, c.cat, c.stable, c.set, c.ex), c.want) << c.name;
}

TEST(Pick, TopThreeByValue) {
  std::vector<MarketRow> rows = {row("A", 5, 0), row("B", 9, 0), row("C", 9, 0), row("D", 1, 0)};
  EXPECT_EQ(pick(rows, "amt", 3, {}, {}, "All", false, "USD", "Coinbase"), (Strings{"B", "C", "A"}));
}

TEST(MarketRowJson, UsesShortKeysInOrder) {
  Json j = row("BTC", 6, 20);
  EXPECT_EQ(j.dump(), R"({"s":"BTC","nm":"BTC","px":0.0,"chg":20.0,"amt":6.0,"cat":"","ex":"Coinbase","set":"USD"})");
  EXPECT_EQ(j.get<MarketRow>(), row("BTC", 6, 20));
  Json c = Cond{"chg", "≥", 5};
  EXPECT_EQ(c.dump(), R"({"m":"chg","op":"≥","v":5.0})");
}

}  // namespace
}  // namespace tw
