// The pure rules of an alert: condition tests, keys, frequencies, expiry,
// quiet hours and the alert text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "alerts/alert_conds.h"
#include "alerts/alert_key.h"
#include "alerts/alert_text.h"
#include "alerts/alert_timing.h"
#include "local_zone.h"

namespace tw {
namespace {

using test::localAt;

Quote quote(const char* kind, double price, double open = 0, double vol = 0, double chg = 0, const char* ccy = "USD") {
  Quote q;
  q.Kind = kind;
  q.Price = price;
  q.Open = open;
  q.Vol = vol;
  q.Chg = chg;
  q.Ccy = ccy;
  return q;
}

TEST(AlertConds, CodesInStudioOrder) {
  EXPECT_EQ(alertConds(), (std::vector<std::string>{"up", "dn", "chg", "chgo", "amt", "chgh", "hi52", "lo52", "rvol"}));
  EXPECT_EQ(condText("chgo"), "moved more than, vs the open,");
  EXPECT_EQ(condText("cross"), "");
}

TEST(AlertConds, LevelTests) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* code;
    double v;
    Quote q;
    bool hit, applicable;
    const char* what;
  } cases[] = {
      {"up", 100, quote("crypto", 99.99), false, true, "below the level"},
      {"up", 100, quote("crypto", 100), true, true, "touching the level counts"},
      {"up", 100, quote("crypto", 0), false, false, "no price"},
      {"up", 100, quote("crypto", -5), false, false, "negative price"},
      {"dn", 100, quote("stock", 100), true, true, "touching from above"},
      {"dn", 100, quote("stock", 100.01), false, true, "above"},
      {"chg", 5, quote("crypto", 1, 0, 0, -5), true, true, "a fall counts by its size"},
      {"chg", 5, quote("crypto", 1, 0, 0, 4.99), false, true, "small move"},
      {"chgo", 10, quote("index", 110, 100), true, true, "10% over the open"},
      {"chgo", 10, quote("index", 89, 100), true, true, "11% under the open"},
      {"chgo", 10, quote("index", 105, 100), false, true, "5% over the open"},
      {"chgo", 10, quote("crypto", 105, 0), false, false, "no opening price"},
      {"amt", 500, quote("crypto", 100, 0, 5e6), true, true, "500M dollar volume"},
      {"amt", 500, quote("crypto", 100, 0, 4.9e6), false, true, "490M"},
      {"amt", 1, quote("stock", 100, 0, 5e6), false, false, "a stock has no dollar volume"},
      {"amt", 1, quote("index", 100, 0, 5e6), false, false, "nor has an index"},
      {"amt", 1, quote("crypto", 100, 0, 0), false, false, "no volume"},
      {"cross", 1, quote("crypto", 100), false, false, "unknown code"},
      {"", 1, quote("crypto", 100), false, false, "no code"},
      {"up", nan, quote("crypto", 100), false, true, "a NaN threshold is never reached"},
      {"dn", 1e308, quote("crypto", 100), true, true, "a huge threshold"},
  };
  for (const auto& c : cases) {
    AlertTest t = alertTest(c.code, c.v, c.q);
    EXPECT_EQ(t.hit, c.hit) << c.what;
    EXPECT_EQ(t.applicable, c.applicable) << c.what;
  }
}

TEST(AlertKey, ShortestDecimalAsTheKeysWriteIt) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {100, "100"},       {0.1, "0.1"},         {1e6, "1e+06"},     {123456, "123456"},
      {1234567, "1.234567e+06"}, {0.0001, "0.0001"}, {0.00001, "1e-05"}, {0.000015, "1.5e-05"},
      {-2.5, "-2.5"},     {0, "0"},             {1e21, "1e+21"},    {90000.5, "90000.5"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"}, {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(shortestG(c.v), c.text) << c.text;
}

TEST(AlertKey, IdentityIsTheIdOrTheRuleItself) {
  AlertRule r;
  r.Who = "*";
  r.C = "up";
  r.V = 1e6;
  EXPECT_EQ(alertKey(3, r, "BTC"), "3|*|up|1e+06|BTC");
  r.ID = "a1x2";
  EXPECT_EQ(alertKey(3, r, "BTC"), "3|a1x2|BTC");
}

TEST(AlertTiming, Frequencies) {
  using std::chrono::minutes;
  EXPECT_EQ(freqPeriod("Once per 15 min"), minutes{15});
  EXPECT_EQ(freqPeriod("Once per hour"), minutes{60});
  EXPECT_EQ(freqPeriod("Once a day"), minutes{1440});
  for (const char* none : {"Only once", "Every time", "", "once per hour"}) EXPECT_FALSE(freqPeriod(none)) << none;
}

TEST(AlertTiming, Expiry) {
  const int64_t made = 1'800'000'000'000;  // Unix milliseconds
  const WallTime at = WallTime{std::chrono::milliseconds{made}};
  using std::chrono::hours;
  using std::chrono::milliseconds;
  struct Case {
    const char* exp;
    int64_t made;
    const char* until;
    WallTime now;
    bool expired;
    const char* what;
  } cases[] = {
      {"After 1 day", made, "", at + hours{24}, false, "exactly a day later"},
      {"After 1 day", made, "", at + hours{24} + milliseconds{1}, true, "just after a day"},
      {"After 1 day", 0, "", at + hours{1000}, false, "no creation time"},
      {"After 1 week", made, "", at + hours{167}, false, "six days and 23 hours"},
      {"After 1 week", made, "", at + hours{169}, true, "a week and an hour"},
      {"After 1 week", std::numeric_limits<int64_t>::max(), "", at, false, "made in the far future"},
      {"On a date", 0, "2027-01-15", localAt(2027, 1, 15, 23, 59, 59), false, "the last second of the day"},
      {"On a date", 0, "2027-01-15", localAt(2027, 1, 16), true, "the next local midnight"},
      {"On a date", 0, "2027-12-31", localAt(2028, 1, 1), true, "into the next year"},
      {"On a date", 0, "2028-02-29", localAt(2028, 2, 29, 12), false, "a leap day"},
      {"On a date", 0, "2027-02-30", localAt(2030, 1, 1), false, "no such day: never"},
      {"On a date", 0, "2027-1-5", localAt(2030, 1, 1), false, "not zero-padded: never"},
      {"On a date", 0, "", localAt(2030, 1, 1), false, "no date: never"},
      {"On a date", 0, "2027-01-15T00:00", localAt(2030, 1, 1), false, "more than a date: never"},
      {"Never", made, "", at + hours{100000}, false, "never"},
      {"after 1 day", made, "", at + hours{100000}, false, "unknown text: never"},
  };
  for (const auto& c : cases) {
    AlertRule r;
    r.Exp = c.exp;
    r.Made = c.made;
    r.Until = c.until;
    EXPECT_EQ(expired(r, c.now), c.expired) << c.what;
  }
}

TEST(AlertTiming, QuietHoursAcrossMidnight) {
  struct Case {
    const char* setting;
    int h, m;
    bool quiet;
  } cases[] = {
      {"22:00-07:00", 21, 59, false}, {"22:00-07:00", 22, 0, true},   {"22:00-07:00", 0, 0, true},
      {"22:00-07:00", 6, 59, true},   {"22:00-07:00", 7, 0, false},   {"22:00-07:00", 12, 0, false},
      {"08:00-17:30", 7, 59, false},  {"08:00-17:30", 8, 0, true},    {"08:00-17:30", 17, 29, true},
      {"08:00-17:30", 17, 30, false}, {"08:00-08:00", 8, 0, false},   {"08:00-08:00", 3, 0, false},
      {"", 23, 0, false},             {"22-07", 23, 0, false},        {"22:00", 23, 0, false},
      {"junk", 23, 0, false},         {"23:00-7:5", 7, 4, true},      {"23:00-7:5", 7, 5, false},
      {" 22:00-07:00", 23, 0, true},  {"24:00-07:00", 23, 59, false}, {"24:00-07:00", 3, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(inQuiet(c.setting, localAt(2027, 3, 10, c.h, c.m, 30)), c.quiet) << c.setting << " at " << c.h << ":" << c.m;
}

TEST(AlertText, TrimNum) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{90000, "90000"}, {1.5, "1.5"},   {0.000123, "0.000123"}, {0.0000001, "0"},
               {100, "100"},     {-2.25, "-2.25"}, {1234.5678919, "1234.567892"}, {0, "0"}};
  for (const auto& c : cases) EXPECT_EQ(trimNum(c.v), c.text) << c.text;
}

TEST(AlertText, Forms) {
  auto rule = [](const char* c, double v) {
    AlertRule r;
    r.C = c;
    r.V = v;
    return r;
  };
  struct Case {
    AlertRule rule;
    Quote q;
    const char* sym;
    const char* text;
  } cases[] = {
      {rule("up", 90000), quote("crypto", 90012, 0, 0, 2.31), "BTC", "BTC crossed above 90000 · now 90012 (+2.31%) · test"},
      {rule("amt", 500), quote("crypto", 2, 0, 0, 0), "ETH", "ETH dollar volume above 500M USD · now 2 (+0.00%) · test"},
      {rule("amt", 500), quote("crypto", 2, 0, 0, 0, ""), "ETH", "ETH dollar volume above 500M USD · now 2 (+0.00%) · test"},
      {rule("amt", 500), quote("crypto", 2, 0, 0, 0, "KRW"), "ETH", "ETH dollar volume above 500M KRW · now 2 (+0.00%) · test"},
      {rule("up", 70000), quote("stock", 70100, 0, 0, -1.5, "KRW"), "005930",
       "005930 crossed above 70000 KRW · now 70100 (-1.50%) · test"},
      {rule("dn", 1.5), quote("crypto", 1.49, 0, 0, -3, ""), "XRP", "XRP fell below 1.5 · now 1.49 (-3.00%) · test"},
      {rule("chg", 5), quote("crypto", 1, 0, 0, 5.123), "SOL", "SOL moved more than 5% · now 1 (+5.12%) · test"},
      {rule("chgo", 2.5), quote("index", 1, 0, 0, 0, "KRW"), "KOSPI",
       "KOSPI moved more than, vs the open, 2.5% · now 1 (+0.00%) · test"},
      {rule("what", 1), quote("crypto", 1, 0, 0, 0), "BTC", "BTC  1 · now 1 (+0.00%) · test"},
  };
  for (const auto& c : cases) EXPECT_EQ(alertText(c.sym, "test", c.rule, c.q), c.text);
}

}  // namespace
}  // namespace tw
