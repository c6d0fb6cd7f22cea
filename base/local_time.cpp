#include "base/local_time.h"

#include <cstdio>
#include <ctime>

#include "platform/posix_compat.h"

namespace tw {

namespace {

std::tm localTm(WallTime t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  // to_time_t rounds toward zero; keep the second a moment before it lies in.
  if (std::chrono::system_clock::from_time_t(tt) > t) --tt;
  std::tm tm{};
  posix::localtime_r(&tt, &tm);
  return tm;
}

// Days from 1970-01-01 to the civil date y-m-d (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The range of seconds a WallTime holds, with a margin for the fraction.
constexpr int64_t kEarliestSecond =
    std::chrono::duration_cast<std::chrono::seconds>(WallTime::min().time_since_epoch()).count() + 1;
constexpr int64_t kLatestSecond =
    std::chrono::duration_cast<std::chrono::seconds>(WallTime::max().time_since_epoch()).count() - 1;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysIn(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// n digits at s[at..]; -1 when any is not a digit.
int digits(std::string_view s, size_t at, size_t n) {
  if (at + n > s.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

struct Date {
  int y, m, d;
};

std::optional<Date> parseDate(std::string_view s) {
  if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
  int y = digits(s, 0, 4), m = digits(s, 5, 2), d = digits(s, 8, 2);
  if (y < 0 || m < 1 || m > 12 || d < 1 || d > daysIn(y, m)) return std::nullopt;
  return Date{y, m, d};
}

}  // namespace

std::string rfc3339(WallTime t) {
  std::tm tm = localTm(t);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string out = buf;
  long off = posix::utcOffset(tm);
  if (off == 0) return out + "Z";
  char sign = off < 0 ? '-' : '+';
  if (off < 0) off = -off;
  std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", sign, off / 3600, off / 60 % 60);
  return out + buf;
}

std::optional<WallTime> parseRfc3339(std::string_view s) {
  auto date = parseDate(s);
  if (!date || s.size() < 20 || (s[10] != 'T' && s[10] != 't') || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  int hh = digits(s, 11, 2), mm = digits(s, 14, 2), ss = digits(s, 17, 2);
  if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
  size_t at = 19;
  int64_t nanos = 0;
  if (at < s.size() && s[at] == '.') {
    size_t from = ++at;
    int64_t scale = 100000000;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
      nanos += (s[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == from) return std::nullopt;
  }
  if (at >= s.size()) return std::nullopt;
  int64_t offset = 0;
  if (s[at] == 'Z' || s[at] == 'z') {
    ++at;
  } else if (s[at] == '+' || s[at] == '-') {
    if (at + 6 != s.size() || s[at + 3] != ':') return std::nullopt;
    int oh = digits(s, at + 1, 2), om = digits(s, at + 4, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    offset = (oh * 3600 + om * 60) * (s[at] == '-' ? -1 : 1);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != s.size()) return std::nullopt;
  int64_t secs = daysFromCivil(date->y, date->m, date->d) * 86400 + hh * 3600 + mm * 60 + ss - offset;
  if (secs < kEarliestSecond || secs > kLatestSecond) return std::nullopt;  // beyond what the clock holds
  return WallTime{std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds{secs} +
                                                                 std::chrono::nanoseconds{nanos})};
}

int localMinuteOfDay(WallTime t) {
  std::tm tm = localTm(t);
  return tm.tm_hour * 60 + tm.tm_min;
}

std::optional<WallTime> localMidnightAfter(std::string_view date) {
  if (date.size() != 10) return std::nullopt;
  auto d = parseDate(date);
  if (!d) return std::nullopt;
  std::tm tm{};
  tm.tm_year = d->y - 1900;
  tm.tm_mon = d->m - 1;
  tm.tm_mday = d->d + 1;  // mktime carries it into the next month or year
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

WallTime localDaysBefore(WallTime t, int days) {
  // Further back than the clock's range (some 290 years): the earliest time
  // it has. Decided before mktime, which on the Windows C runtime wraps a
  // day count that large around to some later year instead of failing.
  if (days > (unixSeconds(t) - kEarliestSecond) / 86400) return WallTime::min();
  std::tm tm = localTm(t);
  auto whole = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  auto fraction = t - whole;
  tm.tm_mday -= days;
  tm.tm_isdst = -1;
  std::time_t back = std::mktime(&tm);
  // mktime failing (the Windows C runtime does before 1970), or a day just
  // past the range.
  if (back == static_cast<std::time_t>(-1) || back < kEarliestSecond) return WallTime::min();
  return std::chrono::system_clock::from_time_t(back) + fraction;
}

int64_t unixSeconds(WallTime t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

int64_t unixNanos(WallTime t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace tw
