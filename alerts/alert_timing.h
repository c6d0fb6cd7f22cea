#pragma once
// The time rules of an alert: how often it may fire, when it expires, and
// whether a moment lies in the quiet hours.
#include <optional>
#include <string_view>

#include "decks/alert_rule.h"
#include "platform/clock.h"

namespace tw {

// The minimum time between two firings of one alert key: 15 minutes, an
// hour or a day; nullopt for every other frequency ("Only once" is kept by
// the once-set, "Every time" and anything unknown have no minimum).
std::optional<std::chrono::minutes> freqPeriod(std::string_view freq);

inline constexpr std::string_view kOnlyOnce = "Only once";

// "After 1 day" and "After 1 week" count from the rule's creation time; "On a
// date" lasts to the end of that local day. Anything else never expires.
bool expired(const AlertRule& rule, WallTime now);

// Quiet hours "HH:MM-HH:MM" (empty: none). A window whose start is after its
// end spans midnight; one whose start equals its end is never quiet.
bool inQuiet(std::string_view setting, WallTime now);

}  // namespace tw
