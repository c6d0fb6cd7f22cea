#pragma once
// Publication dates as feeds write them.
#include <optional>
#include <string_view>

#include "platform/clock.h"

namespace tw::news {

// Reads a feed's date in the first of these forms that takes the whole text
// (after trimming white space); nullopt when none does:
//   Tue, 04 Mar 2025 14:30:00 +0000    weekday, day of one or two digits,
//   Tue, 4 Mar 2025 14:30:00 GMT       numeric offset or zone abbreviation
//   2025-03-04T14:30:00.5+09:00        RFC 3339
//   4 Mar 2025 14:30:00 +0000          no weekday: numeric offset only
//   2025-03-04T14:30:00                no zone: UTC
//   2025-03-04 14:30:00                no zone: UTC
//   2025-03-04                         UTC midnight
//   202503041430                       Korea Standard Time (UTC+9)
// Month and weekday names are English abbreviations in any case; a zone
// abbreviation this reader does not know counts as UTC. Years run from 1 to
// 9999; a date the wall clock cannot hold (before 1678, after 2261, year 0)
// reads as WallTime::min(), older than anything.
std::optional<WallTime> parseWhen(std::string_view text);

// RFC 3339 in UTC with whole seconds: 2025-03-04T14:30:00Z.
std::string rfc3339(WallTime t);

}  // namespace tw::news
