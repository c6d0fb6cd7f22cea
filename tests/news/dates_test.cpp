// Every date form feeds use, and the ones that are no date.
#include <gtest/gtest.h>

#include "news/dates.h"
#include "news_support.h"

namespace tw::news {
namespace {

using test::utc;

struct DateCase {
  std::string text;
  std::optional<WallTime> want;
};

TEST(ParseWhen, ReadsEachForm) {
  const std::vector<DateCase> cases = {
      // Weekday, two-digit day, numeric offset.
      {"Tue, 04 Mar 2025 14:30:00 +0000", utc(2025, 3, 4, 14, 30)},
      {"Tue, 04 Mar 2025 14:30:00 -0500", utc(2025, 3, 4, 19, 30)},
      {"  Tue, 04 Mar 2025 14:30:00 +0930\n", utc(2025, 3, 4, 5, 0)},
      // Weekday with a zone abbreviation.
      {"Tue, 04 Mar 2025 14:30:00 GMT", utc(2025, 3, 4, 14, 30)},
      {"Tue, 04 Mar 2025 14:30:00 EST", utc(2025, 3, 4, 19, 30)},
      {"Tue, 04 Mar 2025 14:30:00 KST", utc(2025, 3, 4, 5, 30)},
      {"Tue, 04 Mar 2025 14:30:00 XYZ", utc(2025, 3, 4, 14, 30)},  // unknown: UTC
      // One-digit day, either zone form; names in any case.
      {"Tue, 4 Mar 2025 14:30:00 +0100", utc(2025, 3, 4, 13, 30)},
      {"tue, 4 MAR 2025 14:30:00 UTC", utc(2025, 3, 4, 14, 30)},
      // RFC 3339, fractional seconds allowed.
      {"2025-03-04T14:30:00Z", utc(2025, 3, 4, 14, 30)},
      {"2025-03-04T14:30:00.123456+09:00", utc(2025, 3, 4, 5, 30)},
      {"2025-03-04t14:30:00-01:30", utc(2025, 3, 4, 16, 0)},
      // No weekday: numeric offset only.
      {"4 Mar 2025 14:30:00 +0200", utc(2025, 3, 4, 12, 30)},
      {"04 Mar 2025 14:30:00 -0000", utc(2025, 3, 4, 14, 30)},
      // No zone: UTC.
      {"2025-03-04T14:30:00", utc(2025, 3, 4, 14, 30)},
      {"2025-03-04 14:30:00", utc(2025, 3, 4, 14, 30)},
      {"2025-03-04", utc(2025, 3, 4)},
      // Twelve digits in Korea time.
      {"202503041430", utc(2025, 3, 4, 5, 30)},
      {"202501010000", utc(2024, 12, 31, 15, 0)},
      // Leap day.
      {"Thu, 29 Feb 2024 00:00:00 +0000", utc(2024, 2, 29)},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWhen(c.text), c.want) << c.text;
}

TEST(ParseWhen, RefusesWhatIsNoDate) {
  for (std::string text : {
           "",
           "   ",
           "yesterday",
           "Tue, 04 Mar 2025",                 // no time
           "Tue, 04 Mar 2025 14:30:00",        // no zone in the weekday form
           "4 Mar 2025 14:30:00 GMT",          // no weekday: offsets only
           "Tue 04 Mar 2025 14:30:00 +0000",   // no comma
           "Tue, 04 Mar 2025 14:30:00 +0000 extra",
           "Tue, 31 Feb 2025 14:30:00 +0000",  // no such day
           "Tue, 04 Foo 2025 14:30:00 +0000",
           "Tue, 04 Mar 2025 24:00:00 +0000",
           "2025-13-04",
           "2025-02-29",
           "2025-03-04T14:30",
           "2025-03-04 14:30:00Z",
           "20250304143",                      // eleven digits
           "2025030414300",                    // thirteen
           "202503041460",
           "10000-01-01",
           "-001-01-01",
       })
    EXPECT_EQ(parseWhen(text), std::nullopt) << text;
}

// Every year from 1 to 9999 is a date; one the wall clock cannot hold is
// older than any other, so its item is dropped as old instead of taking the
// time of each fetch.
TEST(ParseWhen, DatesTheClockCannotHoldAreOlderThanAny) {
  const WallTime oldest = WallTime::min();
  struct {
    const char* text;
    WallTime want;
  } cases[] = {
      {"0001-01-01", oldest},
      {"0001-01-01T00:00:00Z", oldest},
      {"0000-01-01", oldest},
      {"0416-03-04T14:30:00.5+09:00", oldest},  // found by fuzzing
      {"Tue, 04 Mar 0416 14:30:00 +0000", oldest},
      {"Mon, 01 Jan 0001 00:00:00 GMT", oldest},
      {"000101010000", oldest},
      {"1677-09-21", oldest},
      {"2262-04-12", oldest},
      {"9999-12-31T23:59:59Z", oldest},
      {"Fri, 31 Dec 9999 23:59:59 +0000", oldest},
      {"1678-01-01", utc(1678, 1, 1)},
      {"2261-12-31T23:59:59Z", utc(2261, 12, 31, 23, 59, 59)},
  };
  for (const auto& c : cases) EXPECT_EQ(parseWhen(c.text), c.want) << c.text;
}

TEST(ParseWhen, WritesRfc3339InUtc) {
  EXPECT_EQ(rfc3339(utc(2025, 3, 4, 5, 30, 7)), "2025-03-04T05:30:07Z");
  EXPECT_EQ(rfc3339(utc(1999, 12, 31, 23, 59, 59)), "1999-12-31T23:59:59Z");
}

}  // namespace
}  // namespace tw::news
