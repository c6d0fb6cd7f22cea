#include "news/dates.h"

#include <array>
#include <chrono>
#include <fmt/format.h>
#include <string>

namespace tw::news {
namespace {

using namespace std::chrono;

constexpr std::array<std::string_view, 7> kWeekdays = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 12> kMonths = {"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

// Zone abbreviations and their offsets in minutes: those of RFC 822 and the
// ones publishers of the built-in feeds are seen to use.
struct Zone {
  std::string_view name;
  int minutes;
};
constexpr Zone kZones[] = {
    {"UT", 0},        {"UTC", 0},       {"GMT", 0},       {"Z", 0},         {"EST", -5 * 60}, {"EDT", -4 * 60},
    {"CST", -6 * 60}, {"CDT", -5 * 60}, {"MST", -7 * 60}, {"MDT", -6 * 60}, {"PST", -8 * 60}, {"PDT", -7 * 60},
    {"BST", 60},      {"CET", 60},      {"CEST", 120},    {"MET", 60},      {"MEST", 120},    {"EET", 120},
    {"EEST", 180},    {"WET", 0},       {"WEST", 60},     {"KST", 540},     {"JST", 540},     {"HKT", 480},
    {"SGT", 480},     {"AWST", 480},    {"ACST", 570},    {"ACDT", 630},    {"AEST", 600},    {"AEDT", 660},
    {"NZST", 720},    {"NZDT", 780},
};

constexpr int kKoreaMinutes = 9 * 60;

// A cursor over the date text; every reader moves it only when it matches.
struct Cursor {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i == s.size(); }
  char peek() const { return i < s.size() ? s[i] : '\0'; }

  bool lit(char c) {
    if (peek() != c) return false;
    ++i;
    return true;
  }
  // One or more spaces.
  bool spaces() {
    if (peek() != ' ') return false;
    while (peek() == ' ') ++i;
    return true;
  }
  // Between min and max decimal digits.
  bool number(int min, int max, int& out) {
    std::size_t j = i;
    int v = 0;
    while (j < s.size() && j - i < static_cast<std::size_t>(max) && s[j] >= '0' && s[j] <= '9')
      v = v * 10 + (s[j++] - '0');
    if (j - i < static_cast<std::size_t>(min)) return false;
    if (j < s.size() && s[j] >= '0' && s[j] <= '9') return false;  // more digits than max
    i = j;
    out = v;
    return true;
  }
  // Exactly n digits, whatever follows.
  bool fixed(int n, int& out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      char c = s[i + k];
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    i += n;
    out = v;
    return true;
  }
  // A run of ASCII letters.
  std::string_view letters() {
    std::size_t j = i;
    while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'))) ++j;
    std::string_view w = s.substr(i, j - i);
    i = j;
    return w;
  }
};

bool sameLetters(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if ((a[k] | 0x20) != lower[k]) return false;
  return true;
}

template <std::size_t N>
int indexOf(const std::array<std::string_view, N>& names, std::string_view word) {
  for (std::size_t k = 0; k < N; ++k)
    if (sameLetters(word, names[k])) return static_cast<int>(k);
  return -1;
}

struct Fields {
  int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int offsetMinutes = 0;
};

// Every year of four digits is read. A date the wall clock (nanoseconds
// from 1970 in 64 bits: 1677 to 2262) cannot hold reads as the earliest time
// it holds, so the item counts as old rather than as undated.
std::optional<WallTime> toTime(const Fields& f) {
  if (f.month < 1 || f.month > 12 || f.hour > 23 || f.minute > 59 || f.second > 59) return std::nullopt;
  year_month_day ymd{year{f.year}, month{static_cast<unsigned>(f.month)}, day{static_cast<unsigned>(f.day)}};
  if (f.day < 1 || !ymd.ok()) return std::nullopt;
  const sys_seconds t = sys_days{ymd} + hours{f.hour} + minutes{f.minute} + seconds{f.second} - minutes{f.offsetMinutes};
  constexpr sys_seconds kEarliest = ceil<seconds>(WallTime::min());
  constexpr sys_seconds kLatest = floor<seconds>(WallTime::max());
  if (f.year < 1 || t < kEarliest || t > kLatest) return WallTime::min();
  return time_point_cast<WallTime::duration>(t);
}

// "15:04:05", an hour of one or two digits, and a fraction of a second that
// is read and dropped.
bool readClock(Cursor& c, Fields& f) {
  if (!c.number(1, 2, f.hour) || !c.lit(':') || !c.fixed(2, f.minute) || !c.lit(':') || !c.fixed(2, f.second))
    return false;
  if (c.peek() == '.' || c.peek() == ',') {
    std::size_t save = c.i++;
    std::size_t start = c.i;
    while (c.peek() >= '0' && c.peek() <= '9') ++c.i;
    if (c.i == start) c.i = save;
  }
  return true;
}

// "-0700".
bool numericOffset(Cursor& c, int& minutes) {
  const char sign = c.peek();
  if (sign != '+' && sign != '-') return false;
  Cursor t = c;
  ++t.i;
  int hh, mm;
  if (!t.fixed(2, hh) || !t.fixed(2, mm) || mm > 59) return false;
  minutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
  c = t;
  return true;
}

// "GMT", "EST", ...: upper-case letters; an unknown one counts as UTC.
bool zoneName(Cursor& c, int& minutes) {
  Cursor t = c;
  std::string_view w = t.letters();
  if (w.empty() || w.size() > 5) return false;
  for (char ch : w)
    if (ch < 'A' || ch > 'Z') return false;
  minutes = 0;
  for (const Zone& z : kZones)
    if (z.name == w) minutes = z.minutes;
  c = t;
  return true;
}

// "02 Jan 2006 15:04:05 " (day of one or two digits).
bool dayMonthYearClock(Cursor& c, Fields& f) {
  if (!c.number(1, 2, f.day) || !c.spaces()) return false;
  f.month = indexOf(kMonths, c.letters()) + 1;
  if (f.month == 0 || !c.spaces() || !c.fixed(4, f.year) || !c.spaces()) return false;
  return readClock(c, f);
}

// Mon, 02 Jan 2006 15:04:05 -0700 | MST
std::optional<WallTime> withWeekday(std::string_view s) {
  Cursor c{s};
  Fields f;
  if (indexOf(kWeekdays, c.letters()) < 0 || !c.lit(',') || !c.spaces()) return std::nullopt;
  if (!dayMonthYearClock(c, f) || !c.spaces()) return std::nullopt;
  if (!numericOffset(c, f.offsetMinutes) && !zoneName(c, f.offsetMinutes)) return std::nullopt;
  return c.done() ? toTime(f) : std::nullopt;
}

// 2 Jan 2006 15:04:05 -0700
std::optional<WallTime> withoutWeekday(std::string_view s) {
  Cursor c{s};
  Fields f;
  if (!dayMonthYearClock(c, f) || !c.spaces() || !numericOffset(c, f.offsetMinutes)) return std::nullopt;
  return c.done() ? toTime(f) : std::nullopt;
}

bool isoDate(Cursor& c, Fields& f) {
  return c.fixed(4, f.year) && c.lit('-') && c.fixed(2, f.month) && c.lit('-') && c.fixed(2, f.day);
}

// 2006-01-02T15:04:05Z07:00, and the forms without a zone or a time.
std::optional<WallTime> iso(std::string_view s) {
  Cursor c{s};
  Fields f;
  if (!isoDate(c, f)) return std::nullopt;
  if (c.done()) return toTime(f);  // the date alone
  const char sep = c.peek();
  if (sep != 'T' && sep != 't' && sep != ' ') return std::nullopt;
  ++c.i;
  if (!readClock(c, f)) return std::nullopt;
  if (c.done()) return toTime(f);  // no zone: UTC
  if (sep == ' ') return std::nullopt;
  if (c.lit('Z') || c.lit('z')) return c.done() ? toTime(f) : std::nullopt;
  const char sign = c.peek();
  if (sign != '+' && sign != '-') return std::nullopt;
  ++c.i;
  int hh, mm;
  if (!c.fixed(2, hh) || !c.lit(':') || !c.fixed(2, mm) || hh > 23 || mm > 59 || !c.done()) return std::nullopt;
  f.offsetMinutes = (sign == '-' ? -1 : 1) * (hh * 60 + mm);
  return toTime(f);
}

// 200601021504 in Korea Standard Time.
std::optional<WallTime> koreanDigits(std::string_view s) {
  Cursor c{s};
  Fields f;
  if (s.size() != 12 || !c.fixed(4, f.year) || !c.fixed(2, f.month) || !c.fixed(2, f.day) || !c.fixed(2, f.hour) ||
      !c.fixed(2, f.minute))
    return std::nullopt;
  f.offsetMinutes = kKoreaMinutes;
  return toTime(f);
}

std::string_view trimmed(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<WallTime> parseWhen(std::string_view text) {
  std::string_view s = trimmed(text);
  if (s.empty()) return std::nullopt;
  if (auto t = withWeekday(s)) return t;
  if (auto t = iso(s)) return t;
  if (auto t = withoutWeekday(s)) return t;
  return koreanDigits(s);
}

std::string rfc3339(WallTime t) {
  auto secs = floor<seconds>(t);
  auto days = floor<std::chrono::days>(secs);
  year_month_day ymd{days};
  hh_mm_ss hms{secs - days};
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hms.hours().count(),
                     hms.minutes().count(), hms.seconds().count());
}

}  // namespace tw::news
