// Evaluation: the rising edge, the 90-second hold, frequencies, the once-set,
// expiry and which symbols a rule watches.
#include <cmath>
#include <filesystem>

#include "alert_fixture.h"

namespace tw {
namespace {

using namespace std::chrono_literals;
using test::upRule;

struct EvaluationTest : test::AlertFixture {};

// One evaluation: seconds since the alerter was made, and BTC's price then
// (NAN for no quote at all).
struct Step {
  int at;
  double price;
  int firedSoFar;
};

struct EdgeCase {
  const char* what;
  std::vector<Step> steps;
};

TEST_F(EvaluationTest, RisingEdgeAfterTheHold) {
  const EdgeCase cases[] = {
      {"the first evaluation never fires, even above the level", {{100, 101, 0}, {101, 101, 0}, {102, 101, 0}}},
      {"touching the level after a value below fires", {{95, 99, 0}, {96, 100, 1}}},
      {"the fire needs the condition false once more", {{95, 99, 0}, {96, 100, 1}, {97, 101, 1}, {98, 99, 1}, {99, 100, 2}}},
      {"a crossing inside the hold never fires, later neither",
       {{10, 99, 0}, {20, 101, 0}, {100, 101, 0}, {110, 99, 0}, {120, 101, 1}}},
      {"exactly 90 seconds is still the hold", {{89, 99, 0}, {90, 101, 0}, {91, 99, 0}, {92, 101, 1}}},
      {"a missing quote between leaves the state alone", {{95, 99, 0}, {96, NAN, 0}, {97, 101, 1}}},
      {"a zero price between leaves the state alone", {{95, 101, 0}, {96, 0, 0}, {97, 99, 0}, {98, 0, 0}, {99, 101, 1}}},
      {"missing quotes only: nothing is seen", {{95, NAN, 0}, {96, 0, 0}, {97, 101, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restartClean();
    setRules({upRule("BTC", 100, "r1")});
    int at = 0;
    for (const auto& s : c.steps) {
      if (std::isnan(s.price))
        unquote("c:BTC");
      else
        price("c:BTC", s.price);
      passAfter(std::chrono::seconds{s.at - at});
      at = s.at;
      EXPECT_EQ(alertEvents().size(), static_cast<size_t>(s.firedSoFar)) << "at " << s.at;
    }
  }
}

// Fires once (after the hold), then the condition goes false and true again
// `after` later. Returns whether that second crossing fired.
struct FreqCase {
  const char* freq;
  std::chrono::minutes after;
  bool fires;
};

TEST_F(EvaluationTest, FrequencyGates) {
  const FreqCase cases[] = {
      {"Once per 15 min", 14min, false}, {"Once per 15 min", 15min, true}, {"Once per hour", 59min, false},
      {"Once per hour", 60min, true},    {"Once a day", 1439min, false},   {"Once a day", 1440min, true},
      {"Every time", 1min, true},        {"", 1min, true},                 {"weekly", 1min, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.freq) + " after " + std::to_string(c.after.count()) + " min");
    restartClean();
    AlertRule r = upRule("BTC", 100, "f1");
    r.Freq = c.freq;
    setRules({r});
    price("c:BTC", 99);
    passAfter(91s);
    price("c:BTC", 101);
    passAfter(1s);  // fires: the first firing
    ASSERT_EQ(alertEvents().size(), 1u);
    const WallTime first = clock->now();
    price("c:BTC", 99);
    passAfter(c.after - 2s);
    price("c:BTC", 101);
    passAfter(2s);
    EXPECT_EQ(alertEvents().size(), c.fires ? 2u : 1u);
    std::lock_guard lock(al->mu);
    EXPECT_EQ(al->state["1|f1|BTC"].last, c.fires ? clock->now() : first) << "a swallowed crossing does not move last";
  }
}

TEST_F(EvaluationTest, ASwallowedCrossingIsNotKeptForLater) {
  make();
  AlertRule r = upRule("BTC", 100, "h1");
  r.Freq = "Once per hour";
  setRules({r});
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  price("c:BTC", 99);
  passAfter(29min);
  price("c:BTC", 101);
  passAfter(1min);  // swallowed
  passAfter(31min);  // still true past the hour
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 1u);
  price("c:BTC", 99);
  passAfter(1s);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 2u);
}

TEST_F(EvaluationTest, TheHourlyGateHoldsAcrossARestart) {
  make();
  AlertRule r = upRule("BTC", 100, "h2");
  r.Freq = "Once per hour";
  setRules({r});
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  ASSERT_EQ(logged().size(), 1u);

  // A restart 5 minutes later: the gate comes back from the log.
  clock->advance(5min);
  make();
  {
    std::lock_guard lock(al->mu);
    EXPECT_FALSE(al->edges["1|h2|c:BTC"].seen);
  }
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 1u) << "within the hour of the firing before the restart";
  price("c:BTC", 99);
  passAfter(55min);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 2u);
}

TEST_F(EvaluationTest, OnlyOnceEverPerKey) {
  auto crossTwice = [&] {
    price("c:BTC", 99);
    passAfter(91s);
    price("c:BTC", 101);
    passAfter(1s);
    price("c:BTC", 99);
    passAfter(1s);
    price("c:BTC", 101);
    passAfter(1s);
  };
  AlertRule r = upRule("BTC", 100, "o1");
  r.Freq = "Only once";
  make();
  setRules({r});
  crossTwice();
  EXPECT_EQ(alertEvents().size(), 1u);
  EXPECT_EQ(Json::parse(dir.read(kOnceFile)), Json::parse(R"({"1|o1|BTC":true})"));

  make();  // a restart
  crossTwice();
  EXPECT_EQ(alertEvents().size(), 1u);

  std::filesystem::remove(dir.file(kOnceFile));
  make();
  crossTwice();
  EXPECT_EQ(alertEvents().size(), 2u) << "without the once-set it fires again, once";
}

TEST_F(EvaluationTest, OnceSetIsWrittenSortedAndSurvivesAFailedWrite) {
  dir.write(kOnceFile, R"({"9|z|Z":true,"1|a|A":true,"5|off|X":false,"5|str|Y":"yes"})");
  make();
  {
    std::lock_guard lock(al->mu);
    EXPECT_EQ(al->once, (std::set<std::string>{"1|a|A", "9|z|Z"}));
  }
  AlertRule r = upRule("*", 100, "m1");
  r.Freq = "Only once";
  setRules({r});
  price("c:BTC", 99);
  price("c:ETH", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(dir.read(kOnceFile), R"({"1|a|A":true,"1|m1|BTC":true,"9|z|Z":true})");

  // The folder turns read-only: the write fails, the key still holds for this run.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  price("c:ETH", 101);
  passAfter(1s);
  price("c:ETH", 99);
  passAfter(1s);
  price("c:ETH", 101);
  passAfter(1s);
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(alertEvents().size(), 2u);
  std::lock_guard lock(al->mu);
  EXPECT_TRUE(al->once.count("1|m1|ETH"));
}

TEST_F(EvaluationTest, DamagedFilesGiveAnEmptyStart) {
  for (const char* once : {"{not json", "[1,2]", "\"text\"", ""}) {
    dir.write(kOnceFile, once);
    dir.write(kAlertLog, std::string("garbage\n{\"key\":\"1|x|BTC\",\"time\":\"yesterday\"}\n") +
                             R"({"key":"","time":"2027-01-15T08:00:00+09:00"})" "\n" +
                             R"({"key":"1|y|BTC","time":"2027-01-15T08:00:00+09:00","line":"x"})" "\n" +
                             R"({"key":"1|z|BTC","time":"2027-01-15T08:00:00+09:00"})" "\n" +
                             R"({"key":"1|z|BTC","time":"2027-01-15T09:00:00+09:00"})" "\n{\"key\":\"1|w");
    make();
    std::lock_guard lock(al->mu);
    EXPECT_TRUE(al->once.empty()) << once;
    ASSERT_EQ(al->state.size(), 1u) << "only well-formed records seed the gates";
    EXPECT_EQ(al->state["1|z|BTC"].last, test::localAt(2027, 1, 15, 9, 0, 0)) << "a later record wins";
  }
}

TEST_F(EvaluationTest, WhichSymbolsARuleWatches) {
  make();
  AlertRule any = upRule("*", 100, "any");
  AlertRule sol = upRule("SOL", 100, "sol");
  AlertRule off = upRule("BTC", 100, "off");
  off.Off = true;
  AlertRule elsewhere = upRule("DOGE", 100, "doge");  // not on the line: by its bare name
  AlertRule headline = upRule("headline1", 100, "news");  // a headline is never a target
  setRules({any, sol, off, elsewhere, headline});
  for (const char* k : {"c:BTC", "c:ETH", "x:upbit/KRW:SOL", "n:headline1", "c:DOGE"}) price(k, 99);
  passAfter(91s);
  for (const char* k : {"c:BTC", "c:ETH", "x:upbit/KRW:SOL", "n:headline1", "c:DOGE"}) price(k, 101);
  passAfter(1s);

  std::vector<std::string> fired;
  for (const auto& e : alertEvents()) fired.push_back(e["key"]);
  EXPECT_EQ(fired, (std::vector<std::string>{"1|any|BTC", "1|any|ETH", "1|any|SOL", "1|sol|SOL", "1|doge|DOGE"}));
  // The bar position is the line's place in the layout, not the deck slot.
  for (const auto& e : alertEvents()) EXPECT_EQ(e["line"], 2);
  std::lock_guard lock(al->mu);
  EXPECT_FALSE(al->state.count("1|off|BTC"));
}

// A crypto deck set to show both prices carries one coin twice: in dollars
// and on a won market. Each price has its own edge; the rule's frequency
// gate and once-flag stay the symbol's, whichever market crosses.
TEST_F(EvaluationTest, OneCoinOnTwoMarketsOfALineHasAnEdgePerMarket) {
  {
    std::lock_guard lock(m);
    layout[1].Keys = {"c:BTC", "x:upbit/KRW:BTC", "c:ETH"};
  }
  struct Case {
    const char* freq;
    int secondCrossings;  // alerts of the won price's own crossing right after the dollar one
  } cases[] = {{"Every time", 1}, {"Once per hour", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freq);
    restartClean();
    AlertRule r = upRule("BTC", 100000, "both");
    r.Freq = c.freq;
    setRules({r});
    price("c:BTC", 99000);
    price("x:upbit/KRW:BTC", 140000000, "crypto", "KRW");  // above the level all along
    passAfter(91s);
    for (int i = 0; i < 6; ++i) passAfter(1s);
    EXPECT_TRUE(alertEvents().empty()) << "no price moved";

    price("c:BTC", 100500);
    passAfter(1s);
    ASSERT_EQ(alertEvents().size(), 1u);
    EXPECT_EQ(alertEvents()[0]["key"], "1|both|BTC");
    EXPECT_EQ(alertEvents()[0]["ccy"], "USD");

    price("x:upbit/KRW:BTC", 90000, "crypto", "KRW");
    passAfter(1s);
    price("x:upbit/KRW:BTC", 140000000, "crypto", "KRW");
    passAfter(1s);
    EXPECT_EQ(alertEvents().size(), 1u + c.secondCrossings);
  }
}

// "Only once" entries of earlier runs name the line, the rule and the symbol:
// they hold for every market of that symbol.
TEST_F(EvaluationTest, EarlierOnceEntriesHoldForEveryMarketOfTheSymbol) {
  {
    std::lock_guard lock(m);
    layout[1].Keys = {"c:BTC", "x:upbit/KRW:BTC"};
  }
  dir.write(kOnceFile, R"({"1|once|BTC":true})");
  make();
  AlertRule r = upRule("BTC", 100, "once");
  r.Freq = "Only once";
  setRules({r});
  price("c:BTC", 99);
  price("x:upbit/KRW:BTC", 99, "crypto", "KRW");
  passAfter(91s);
  price("c:BTC", 101);
  price("x:upbit/KRW:BTC", 101, "crypto", "KRW");
  passAfter(1s);
  EXPECT_TRUE(alertEvents().empty());
}

// The hold counts 90 seconds of the program's own running: a wall clock set
// back (or forward) after start neither stretches nor ends it.
TEST_F(EvaluationTest, TheHoldIgnoresStepsOfTheWallClock) {
  struct Case {
    const char* what;
    std::chrono::minutes step;
    std::chrono::seconds crossingAt;
    bool fires;
  } cases[] = {
      {"set back an hour, crossing after 92 s", -60min, 92s, true},
      {"set forward an hour, crossing after 2 s", 60min, 2s, false},
      {"no step, crossing after 92 s", 0min, 92s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restartClean();
    setRules({upRule("BTC", 100, "h")});
    clock->setWall(clock->now() + c.step);
    price("c:BTC", 99);
    passAfter(c.crossingAt - 1s);
    price("c:BTC", 101);
    passAfter(1s);
    EXPECT_EQ(alertEvents().size(), c.fires ? 1u : 0u);
  }
}

TEST_F(EvaluationTest, ADeckNotOnTheBarIsSilent) {
  make();
  setRules({upRule("BTC", 100, "s1")});
  {
    std::lock_guard lock(m);
    layout[1].Src = 4;
  }
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_TRUE(alertEvents().empty());
  std::lock_guard lock(al->mu);
  EXPECT_TRUE(al->state.empty()) << "its rules are not even evaluated";
  EXPECT_TRUE(al->edges.empty()) << "its rules are not even evaluated";
}

TEST_F(EvaluationTest, TheLastOwnedLineOfTheSlotCarriesIt) {
  make();
  setRules({upRule("BTC", 100, "s2")});
  {
    std::lock_guard lock(m);
    layout.push_back(layout[1]);  // the deck spread over two lines: positions 2 and 3
  }
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  ASSERT_EQ(alertEvents().size(), 1u);
  EXPECT_EQ(alertEvents()[0]["line"], 3);
}

TEST_F(EvaluationTest, ExpiredRulesAreSkipped) {
  make();
  AlertRule r = upRule("BTC", 100, "e1");
  r.Exp = "On a date";
  r.Until = "2027-01-15";  // the clock starts at noon that day
  setRules({r});
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 1u) << "fires during its day";
  price("c:BTC", 99);
  passAfter(12h);  // past midnight
  price("c:BTC", 101);
  passAfter(1s);
  EXPECT_EQ(alertEvents().size(), 1u);
}

TEST_F(EvaluationTest, BadRulesNeverStopThePass) {
  make();
  AlertRule unknown = upRule("BTC", 100, "u1");
  unknown.C = "cross";
  AlertRule nan = upRule("BTC", NAN);
  AlertRule huge = upRule("BTC", 1e308);
  huge.C = "dn";
  AlertRule badDate = upRule("BTC", 100);
  badDate.Exp = "On a date";
  badDate.Until = "2027-13-45";
  AlertRule dup1 = upRule("BTC", 100, "same");
  AlertRule dup2 = upRule("BTC", 100, "same");
  setRules({unknown, nan, huge, badDate, dup1, dup2});
  price("c:BTC", 99);
  passAfter(91s);
  price("c:BTC", 101);
  passAfter(1s);
  std::vector<std::string> fired;
  for (const auto& e : alertEvents()) fired.push_back(e["key"]);
  // The bad date never expires; two rules with one id share one key, so the
  // second sees no edge.
  EXPECT_EQ(fired, (std::vector<std::string>{"1|BTC|up|100|BTC", "1|same|BTC"}));
  std::lock_guard lock(al->mu);
  EXPECT_FALSE(al->state.count("1|u1|BTC")) << "an unknown code is never applicable";
}

}  // namespace
}  // namespace tw
