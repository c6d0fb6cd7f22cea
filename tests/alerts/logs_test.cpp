// The alert and change logs: reading, appending after a crash, pruning by the
// keep setting, the deck change records and the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "alerts/alerter.h"
#include "alerts/jsonl.h"
#include "base/local_time.h"
#include "local_zone.h"
#include "platform/fake/manual_clock.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using test::localAt;
using namespace std::chrono_literals;

std::vector<std::string> linesOf(const std::string& path) {
  std::vector<std::string> out;
  readLines(path, [&](std::string_view l) { out.emplace_back(l); });
  return out;
}

Fired firedAt(const std::string& time, const std::string& sym) {
  Fired f;
  f.Time = time;
  f.Key = "1|a1|" + sym;
  f.Sym = sym;
  f.Line = 1;
  return f;
}

TEST(AlertLogs, ReadLinesSkipsBlankPiecesAndMissingFiles) {
  test::TempDir dir;
  dir.write("a.jsonl", "one\n\n  \t\n two \r\nthree");
  EXPECT_EQ(linesOf(dir.file("a.jsonl")), (std::vector<std::string>{"one", " two \r", "three"}));
  EXPECT_TRUE(linesOf(dir.file("missing.jsonl")).empty());
}

TEST(AlertLogs, AnAppendAfterATornLineKeepsEveryWholeRecord) {
  test::TempDir dir;
  const std::string path = dir.file(kAlertLog);
  ASSERT_TRUE(appendLines(path, Json(firedAt("2027-01-15T08:00:00+09:00", "BTC")).dump() + "\n"));
  // A crash in the middle of the next append leaves half a line.
  std::string whole = Json(firedAt("2027-01-15T08:01:00+09:00", "ETH")).dump() + "\n";
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << whole.substr(0, whole.size() / 2);
  }
  ASSERT_TRUE(appendLines(path, Json(firedAt("2027-01-15T08:02:00+09:00", "SOL")).dump() + "\n"));

  auto report = readReport(dir.str());
  ASSERT_EQ(report.Alerts.size(), 2u);
  EXPECT_EQ(report.Alerts[0].Sym, "BTC");
  EXPECT_EQ(report.Alerts[1].Sym, "SOL");
  // The torn piece is gone from the file: every line is a whole record.
  EXPECT_EQ(dir.read(kAlertLog), Json(firedAt("2027-01-15T08:00:00+09:00", "BTC")).dump() + "\n" +
                                     Json(firedAt("2027-01-15T08:02:00+09:00", "SOL")).dump() + "\n");

#if !defined(_WIN32)  // Windows files have no Unix mode
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
#endif
}

TEST(AlertLogs, AnAppendAfterARecordWithoutItsLineFeedKeepsIt) {
  test::TempDir dir;
  const std::string btc = Json(firedAt("2027-01-15T08:00:00+09:00", "BTC")).dump();
  const std::string eth = Json(firedAt("2027-01-15T08:01:00+09:00", "ETH")).dump();
  // Only the line feed of the record was lost; the file is a single torn line otherwise.
  dir.write(kAlertLog, btc);
  ASSERT_TRUE(appendLines(dir.file(kAlertLog), eth + "\n"));
  EXPECT_EQ(dir.read(kAlertLog), btc + "\n" + eth + "\n");
  // A file holding nothing but a torn line is emptied before the append.
  dir.write(kAlertLog, btc.substr(0, 20));
  ASSERT_TRUE(appendLines(dir.file(kAlertLog), eth + "\n"));
  EXPECT_EQ(dir.read(kAlertLog), eth + "\n");
}

TEST(AlertLogs, ReportSkipsTestRecordsAndLinesThatAreNoRecords) {
  test::TempDir dir;
  EXPECT_EQ(Json(readReport(dir.str())).dump(), R"({"alerts":[],"changes":[],"since":"","partial":false})");

  std::string alerts;
  alerts += Json(firedAt("2027-01-15T09:00:00+09:00", "TEST")).dump() + "\n";
  alerts += "not json\n";
  alerts += R"({"time":"2027-01-15T09:30:00+09:00","sym":"BTC","line":"one"})" "\n";  // wrong type
  alerts += "[1,2]\n";
  alerts += Json(firedAt("2027-01-15T10:00:00+09:00", "BTC")).dump() + "\n";
  dir.write(kAlertLog, alerts);
  dir.write(kChangeLog, R"({"time":"2027-01-15T09:59:59+09:00","mk":"CR","deck":"Top","sym":"PEPE","kind":"in"})"
                        "\n{\"time\":\n");
  auto r = readReport(dir.str());
  ASSERT_EQ(r.Alerts.size(), 1u);
  EXPECT_EQ(r.Alerts[0].Sym, "BTC");
  ASSERT_EQ(r.Changes.size(), 1u);
  EXPECT_EQ(r.Changes[0], (DeckChange{"2027-01-15T09:59:59+09:00", "CR", "Top", "PEPE", "in"}));
  EXPECT_EQ(r.Since, "2027-01-15T09:59:59+09:00");
}

struct PruneCase {
  const char* keep;
  size_t alertsLeft;
  const char* what;
};

TEST(AlertLogs, PruneByKeep) {
  const WallTime now = localAt(2027, 6, 30, 12, 0, 0);
  const std::string text = Json(firedAt(rfc3339(now - 400 * 24h), "OLD")).dump() + "\n" +
                           Json(firedAt(rfc3339(now - 31 * 24h), "MONTH")).dump() + "\n" + "not json\n" +
                           Json(firedAt("yesterday", "NOTIME")).dump() + "\n" +
                           Json(firedAt(rfc3339(now - 29 * 24h), "RECENT")).dump() + "\n";
  const PruneCase cases[] = {
      {"", 5, "always"},   {"0", 5, "zero"},    {"-30", 5, "negative"}, {"abc", 5, "unreadable"},
      {"30", 3, "30 days"}, {"90", 4, "90 days"}, {"365", 4, "a year"},  {"99999999999", 5, "beyond any record"},
  };
  for (const auto& c : cases) {
    test::TempDir dir;
    dir.write(kAlertLog, text);
    dir.write(kChangeLog, R"({"time":")" + rfc3339(now - 40 * 24h) + R"(","sym":"X","kind":"in"})" "\n");
    auto clock = std::make_shared<fake::ManualClock>(now);
    Alerter al(dir.str(), clock, nullptr);
    al.prune(c.keep);
    EXPECT_EQ(linesOf(dir.file(kAlertLog)).size(), c.alertsLeft) << c.what;
    if (c.alertsLeft == 5) {
      EXPECT_EQ(dir.read(kAlertLog), text) << c.what << ": untouched";
    }
    EXPECT_EQ(linesOf(dir.file(kChangeLog)).size(), c.alertsLeft == 3 ? 0u : 1u) << c.what;
  }
}

TEST(AlertLogs, PruneCountsCalendarDaysAndDropsATornTail) {
  test::TempDir dir;
  const WallTime now = localAt(2027, 6, 30, 12, 0, 0);
  const std::string edge = Json(firedAt(rfc3339(localAt(2027, 5, 31, 12, 0, 0)), "EDGE")).dump();
  const std::string before = Json(firedAt(rfc3339(localAt(2027, 5, 31, 11, 59, 59)), "BEFORE")).dump();
  dir.write(kAlertLog, before + "\n" + edge + "\n{\"time\":\"2027-06-30T1");
  Alerter al(dir.str(), std::make_shared<fake::ManualClock>(now), nullptr);
  al.prune("30");
  // Exactly 30 calendar days old stays; a second older goes; the torn last
  // line of a crashed append goes with the rewrite.
  EXPECT_EQ(dir.read(kAlertLog), edge + "\n");
}

// A log past any size the readers might cap: records, 600 MiB of nothing
// (a hole, so the test writes little), records. The gates are seeded from
// both ends; the report reads the newest part and says it left the rest.
TEST(AlertLogs, ALogOfAnySizeIsReadAPartAtATime) {
  test::TempDir dir;
  const std::string path = dir.file(kAlertLog);
  const std::string early = Json(firedAt("2027-01-10T08:00:00+09:00", "ETH")).dump() + "\n";
  const std::string late = Json(firedAt("2027-01-15T08:00:00+09:00", "BTC")).dump() + "\n";
  {
    std::ofstream out(path, std::ios::binary);
    out << early << "\n";
    out.seekp(600ll << 20, std::ios::cur);  // a hole: a line of NUL bytes when read
    out << "\n" << late;
  }
  ASSERT_GT(std::filesystem::file_size(path), 600ull << 20);

  Alerter al(dir.str(), std::make_shared<fake::ManualClock>(localAt(2027, 1, 15, 12, 0, 0)), nullptr);
  {
    std::lock_guard lock(al.mu);
    EXPECT_EQ(al.state["1|a1|ETH"].last, localAt(2027, 1, 10, 8, 0, 0));
    EXPECT_EQ(al.state["1|a1|BTC"].last, localAt(2027, 1, 15, 8, 0, 0));
  }
  auto r = al.reportData();
  ASSERT_EQ(r.Alerts.size(), 1u);
  EXPECT_EQ(r.Alerts[0].Sym, "BTC");
  EXPECT_TRUE(r.Partial);
  EXPECT_EQ(Json(r)["partial"], true);
  EXPECT_EQ(r.Since, "2027-01-15T08:00:00+09:00") << "the first record read";
}

TEST(AlertLogs, TheReportReadsTheNewestPartOfEachLog) {
  test::TempDir dir;
  std::string alerts;
  for (int d = 10; d < 16; ++d)
    alerts += Json(firedAt("2027-01-" + std::to_string(d) + "T08:00:00+09:00", "BTC")).dump() + "\n";
  const size_t line = alerts.size() / 6;
  dir.write(kAlertLog, alerts);
  dir.write(kChangeLog, R"({"time":"2027-01-15T09:00:00+09:00","mk":"CR","deck":"Top","sym":"PEPE","kind":"in"})" "\n");
  struct Case {
    uint64_t tail;
    size_t alerts;
    bool partial;
  } cases[] = {
      {alerts.size(), 6, false},         {alerts.size() - 1, 5, true}, {2 * line, 2, true},
      {2 * line + 1, 2, true},           {2 * line - 1, 1, true},      {1u << 30, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    auto r = readReport(dir.str(), c.tail);
    EXPECT_EQ(r.Alerts.size(), c.alerts);
    EXPECT_EQ(r.Partial, c.partial);
    ASSERT_EQ(r.Changes.size(), 1u);
    if (!r.Alerts.empty()) {
      EXPECT_EQ(r.Alerts.back().Time, "2027-01-15T08:00:00+09:00");
    }
  }
}

// Lines far longer than any record are no records: the readers pass over
// them, pruning keeps them as they are; the records around them count.
TEST(AlertLogs, LinesLongerThanAnyRecordArePassedOverAndKept) {
  test::TempDir dir;
  const WallTime now = localAt(2027, 6, 30, 12, 0, 0);
  const std::string old = Json(firedAt(rfc3339(now - 40 * 24h), "OLD")).dump();
  const std::string recent = Json(firedAt(rfc3339(now - 1h), "NEW")).dump();
  const std::string longLine(3 * kMaxLogLine + 17, 'z');
  const std::string text = old + "\n" + longLine + "\n" + recent + "\n" + longLine;
  dir.write(kAlertLog, text);
  EXPECT_EQ(linesOf(dir.file(kAlertLog)), (std::vector<std::string>{old, recent}));
  auto longOnes = readLines(dir.file(kAlertLog), [](std::string_view) {});
  ASSERT_TRUE(longOnes.ok());
  EXPECT_EQ(*longOnes, 2u);
  Alerter al(dir.str(), std::make_shared<fake::ManualClock>(now), nullptr);
  al.prune("30");
  EXPECT_EQ(dir.read(kAlertLog), longLine + "\n" + recent + "\n" + longLine + "\n");
}

TEST(AlertLogs, DeckChangesOfRuleDecks) {
  auto bar = [](int64_t slot, std::vector<std::string> keys, bool owned = true) {
    LineInfo l;
    l.Src = slot;
    l.Owned = owned;
    l.Keys = std::move(keys);
    return l;
  };
  StudioLine top;  // a deck with a top-five rule
  top.Line = 1;
  top.Mk = "CR";
  top.Name = "Top five";
  LinePart rulePart;
  rulePart.Rule = Rule{};
  top.Parts.push_back(rulePart);
  StudioLine fixed;  // a deck of fixed symbols only
  fixed.Line = 2;
  fixed.Name = "Fixed";
  fixed.Parts.push_back(LinePart{{"BTC"}, std::nullopt, std::nullopt});

  const std::vector<LineInfo> before = {bar(1, {"c:BTC", "c:ETH", "x:upbit/KRW:SOL"}), bar(2, {"c:BTC"})};
  const std::vector<LineInfo> after = {bar(1, {"c:BTC", "c:ETH", "c:PEPE"}), bar(2, {"c:ETH"})};
  auto changes = deckChanges(before, after, {top, fixed}, "T");
  EXPECT_EQ(changes, (std::vector<DeckChange>{{"T", "CR", "Top five", "PEPE", "in"},
                                              {"T", "CR", "Top five", "upbit/KRW:SOL", "out"}}));

  // Onto a line that was empty: nothing; the next change of it is logged.
  EXPECT_TRUE(deckChanges({bar(2, {"c:BTC"})}, after, {top}, "T").empty());
  // A line of the slot that is not the user's own does not count.
  EXPECT_TRUE(deckChanges({bar(1, {"c:BTC"}, false)}, after, {top}, "T").empty());
  EXPECT_TRUE(deckChanges(after, after, {top}, "T").empty());
}

}  // namespace
}  // namespace tw
