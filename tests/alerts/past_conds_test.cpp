// The conditions answered from past prices, at their edges, and through the
// evaluation pass with its rising-edge rule.
#include <gtest/gtest.h>

#include <cmath>

#include "alert_fixture.h"
#include "alerts/alert_text.h"
#include "alerts/past_conds.h"

namespace tw::test {
namespace {

constexpr int64_t kMin = 60 * 1000;
// 2027-01-15 12:00 UTC.
constexpr int64_t kNow = 1'800'014'400'000;

Quote quote(const std::string& kind, double price, double vol = 0) {
  Quote q;
  q.Kind = kind;
  q.Price = price;
  q.Vol = vol;
  return q;
}

// 5-minute closes at the given minutes before now.
std::vector<Candle> dayAt(std::vector<std::pair<int, double>> minutesAgoClose) {
  std::vector<Candle> out;
  for (auto [ago, close] : minutesAgoClose) {
    const int64_t t = (kNow - ago * kMin) / kFiveMinutesMs * kFiveMinutesMs;
    out.push_back(Candle{t, close, close, close, close, 0});
  }
  return out;
}

// n daily candles ending yesterday (plus today's when withToday), each with
// high 100, low 50 and volume 1000, except those the test changes.
std::vector<Candle> year(int n, bool withToday = false) {
  std::vector<Candle> out;
  const int64_t today = kNow / kDayMs * kDayMs;
  for (int i = n; i >= 1; --i) out.push_back(Candle{today - i * kDayMs, 75, 100, 50, 75, 1000});
  if (withToday) out.push_back(Candle{today, 75, 500, 1, 75, 99999});
  return out;
}

TEST(PastConds, ChangeWithinTheHour) {
  struct Case {
    const char* what;
    std::string kind;
    double price, v;
    std::vector<std::pair<int, double>> day;
    AlertTest want;
  };
  const std::vector<Case> cases = {
      {"2 % up on the close an hour ago", "crypto", 102, 2, {{120, 50}, {60, 100}, {30, 200}}, {true, true}},
      {"just under the move", "crypto", 101.99, 2, {{60, 100}}, {false, true}},
      {"2 % down counts as a move", "crypto", 98, 2, {{60, 100}}, {true, true}},
      {"the candle an hour ago is missing: the one before serves", "crypto", 102, 2, {{70, 100}, {30, 1}}, {true, true}},
      {"history older than an hour and a quarter does not reach", "crypto", 102, 2, {{80, 100}, {30, 1}}, {false, false}},
      {"history shorter than an hour does not reach", "crypto", 102, 2, {{55, 100}}, {false, false}},
      {"no history", "crypto", 102, 2, {}, {false, false}},
      {"stocks are not watched within the hour", "stock", 102, 2, {{60, 100}}, {false, false}},
      {"no price", "crypto", 0, 2, {{60, 100}}, {false, false}},
  };
  for (const Case& c : cases) {
    PastPrices past{dayAt(c.day), {}};
    AlertTest t = pastTest("chgh", c.v, quote(c.kind, c.price), past, kNow);
    EXPECT_EQ(t.hit, c.want.hit) << c.what;
    EXPECT_EQ(t.applicable, c.want.applicable) << c.what;
  }
}

TEST(PastConds, NewFiftyTwoWeekHighAndLow) {
  struct Case {
    const char* what;
    const char* code;
    double price;
    std::vector<Candle> year;
    AlertTest want;
  };
  const std::vector<Case> cases = {
      {"above the year's high", "hi52", 100.01, year(364), {true, true}},
      {"at the year's high is no new high", "hi52", 100, year(364), {false, true}},
      {"today's own candle is not the year it is measured against", "hi52", 101, year(364, true), {true, true}},
      {"below the year's low", "lo52", 49.99, year(364), {true, true}},
      {"at the year's low is no new low", "lo52", 50, year(364), {false, true}},
      {"a few days short of a year still counts", "hi52", 101, year(361), {true, true}},
      {"half a year is not 52 weeks", "hi52", 101, year(180), {false, false}},
      {"half a year is not 52 weeks for the low either", "lo52", 1, year(180), {false, false}},
      {"no history", "lo52", 1, {}, {false, false}},
  };
  for (const Case& c : cases) {
    AlertTest t = pastTest(c.code, 0, quote("stock", c.price), PastPrices{{}, c.year}, kNow);
    EXPECT_EQ(t.hit, c.want.hit) << c.what;
    EXPECT_EQ(t.applicable, c.want.applicable) << c.what;
  }
}

TEST(PastConds, RelativeVolume) {
  auto withGap = [] {
    auto y = year(30);
    y[25].volume = 0;  // a day the source had no volume for
    return y;
  };
  auto rising = [] {
    auto y = year(30);
    for (size_t i = 0; i < y.size(); ++i) y[i].volume = i < 10 ? 1e9 : 1000;  // only the last 20 count
    return y;
  };
  struct Case {
    const char* what;
    double vol, v;
    std::vector<Candle> year;
    AlertTest want;
  };
  const std::vector<Case> cases = {
      {"three times the 20-day average", 3000, 3, year(20), {true, true}},
      {"just under", 2999, 3, year(20), {false, true}},
      {"today's own volume is not in the average", 3000, 3, year(25, true), {true, true}},
      {"the older days fall out of the average", 3000, 3, rising(), {true, true}},
      {"a day without volume is skipped, the day before serves", 3000, 3, withGap(), {true, true}},
      {"19 days are not 20", 3000, 3, year(19), {false, false}},
      {"no volume in the quote", 0, 3, year(20), {false, false}},
  };
  for (const Case& c : cases) {
    AlertTest t = pastTest("rvol", c.v, quote("crypto", 10, c.vol), PastPrices{{}, c.year}, kNow);
    EXPECT_EQ(t.hit, c.want.hit) << c.what;
    EXPECT_EQ(t.applicable, c.want.applicable) << c.what;
  }
}

TEST(PastConds, TheAlertTextNamesTheCondition) {
  AlertRule r;
  r.C = "hi52";
  Quote q = quote("crypto", 101);
  q.Chg = 1.5;
  EXPECT_EQ(alertText("BTC", "Majors", r, q), "BTC made a new 52-week high · now 101 (+1.50%) · Majors");
  r.C = "rvol";
  r.V = 3;
  EXPECT_EQ(alertText("BTC", "Majors", r, q), "BTC volume above 3× the 20-day average · now 101 (+1.50%) · Majors");
  r.C = "chgh";
  r.V = 2.5;
  EXPECT_EQ(alertText("BTC", "Majors", r, q), "BTC moved more than, within 1 hour, 2.5% · now 101 (+1.50%) · Majors");
}

struct PastEvaluationTest : AlertFixture {};

// A new 52-week high fires on its rising edge after the hold, and only once
// while the price stays above; a key without history is never evaluated.
TEST_F(PastEvaluationTest, ANewHighFiresOnItsRisingEdge) {
  make();
  AlertRule r = upRule("BTC", 0, "h1");
  r.C = "hi52";
  setRules({r});
  {
    std::lock_guard lock(m);
    past["c:BTC"] = PastPrices{{}, year(364)};
    // Shifted to the fixture's clock: the history ends the day before it.
    const int64_t now = std::chrono::duration_cast<Millis>(clock->now().time_since_epoch()).count();
    const int64_t shift = (now / kDayMs - kNow / kDayMs) * kDayMs;
    for (Candle& c : past["c:BTC"].year) c.t += shift;
  }
  const struct {
    int at;
    double price;
    size_t fired;
  } steps[] = {{95, 99, 0}, {96, 101, 1}, {97, 102, 1}, {98, 100, 1}, {99, 103, 2}};
  int at = 0;
  for (const auto& s : steps) {
    price("c:BTC", s.price);
    price("c:ETH", 1000);  // ETH has no history: never evaluated
    passAfter(std::chrono::seconds{s.at - at});
    at = s.at;
    EXPECT_EQ(alertEvents().size(), s.fired) << "at " << s.at;
  }
}

}  // namespace
}  // namespace tw::test
