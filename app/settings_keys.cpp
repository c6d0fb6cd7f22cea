// The key vocabulary of Set: which field each key changes and what it accepts.
#include <charconv>
#include <functional>
#include <map>
#include <optional>

#include "app/settings_store.h"

namespace tw {
namespace {

// A decimal integer with an optional sign and nothing else.
std::optional<int64_t> parseInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

bool setRange(int64_t& field, const std::string& value, int64_t lo, int64_t hi) {
  auto v = parseInt(value);
  if (!v || *v < lo || *v > hi) return false;
  field = *v;
  return true;
}

bool setOneOf(std::string& field, const std::string& value, std::initializer_list<const char*> allowed) {
  for (auto* a : allowed)
    if (value == a) {
      field = value;
      return true;
    }
  return false;
}

// Reads a signed decimal at s[i], moving i past it (like %d).
std::optional<int64_t> scanInt(const std::string& s, size_t& i) {
  size_t start = i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == digits || i - digits > 18) return std::nullopt;
  return parseInt(std::string_view(s).substr(start, i - start));
}

// "%d:%d-%d:%d" with hours 0–23 and minutes 0–59. Negative values are
// refused as well: they are no time of day.
bool validQuiet(const std::string& v) {
  size_t i = 0;
  int64_t n[4];
  const char seps[3] = {':', '-', ':'};
  for (int k = 0; k < 4; ++k) {
    auto x = scanInt(v, i);
    if (!x) return false;
    n[k] = *x;
    if (k < 3) {
      if (i >= v.size() || v[i] != seps[k]) return false;
      ++i;
    }
  }
  auto hourOk = [](int64_t h) { return h >= 0 && h <= 23; };
  auto minuteOk = [](int64_t m) { return m >= 0 && m <= 59; };
  return hourOk(n[0]) && minuteOk(n[1]) && hourOk(n[2]) && minuteOk(n[3]);
}

using Setter = std::function<bool(Settings&, const std::string&)>;

Setter anyText(std::string Settings::*field) {
  return [field](Settings& s, const std::string& v) {
    s.*field = v;
    return true;
  };
}

Setter range(int64_t Settings::*field, int64_t lo, int64_t hi) {
  return [=](Settings& s, const std::string& v) { return setRange(s.*field, v, lo, hi); };
}

Setter grade(std::string Settings::*field) {
  return [field](Settings& s, const std::string& v) {
    s.*field = toggleIn(s.*field, v);
    return true;
  };
}

// "on" or "off" for one of the two reports; choosing either counts as
// having seen the choice.
Setter reportChoice(std::string Settings::*field) {
  return [field](Settings& s, const std::string& v) {
    if (!setOneOf(s.*field, v, {"on", "off"})) return false;
    s.ReportsAsked = true;
    return true;
  };
}

// A flag that "on" sets for good; there is no taking it back.
Setter onceTrue(bool Settings::*field) {
  return [field](Settings& s, const std::string& v) {
    if (v != "on") return false;
    s.*field = true;
    return true;
  };
}

const std::map<std::string, Setter>& globalKeys() {
  static const std::map<std::string, Setter> keys = {
      {"position", anyText(&Settings::Position)},
      {"handle", anyText(&Settings::Handle)},
      {"space", anyText(&Settings::Space)},
      {"mouse", anyText(&Settings::Mouse)},
      {"span", anyText(&Settings::Span)},
      {"monitor", range(&Settings::Monitor, 0, 16)},
      {"volume", range(&Settings::Volume, 0, 100)},
      {"flash", range(&Settings::Flash, 1, 60)},
      {"blink", range(&Settings::Blink, 100, 3000)},
      {"mark", range(&Settings::Mark, 0, 3600)},
      {"repeat", [](Settings& s, const std::string& v) { return setOneOf(s.Repeat, v, {"1", "3", "5", "10", "t10", "t30", "t60"}); }},
      {"keep", [](Settings& s, const std::string& v) { return setOneOf(s.Keep, v, {"", "30", "90", "365"}); }},
      {"quiet",
       [](Settings& s, const std::string& v) {
         if (!v.empty() && !validQuiet(v)) return false;
         s.Quiet = v;
         return true;
       }},
      {"errors", reportChoice(&Settings::Errors)},
      {"usage", reportChoice(&Settings::Usage)},
      {"reportsAsked", onceTrue(&Settings::ReportsAsked)},
      {"hintShown", onceTrue(&Settings::HintShown)},
      {"autostart",
       [](Settings& s, const std::string& v) {
         s.Autostart = v == "on";
         s.Asked = true;
         return true;
       }},
      {"grade1", grade(&Settings::Grade1)},
      {"grade2", grade(&Settings::Grade2)},
      {"grade3", grade(&Settings::Grade3)},
      {"fullHide", anyText(&Settings::FullHide)},
      {"autoHide", anyText(&Settings::AutoHide)},
      {"linkCrypto", anyText(&Settings::LinkCrypto)},
      {"linkIndex", anyText(&Settings::LinkIndex)},
      {"linkStock", anyText(&Settings::LinkStock)},
      {"linkCryptoURL", anyText(&Settings::LinkCryptoURL)},
      {"linkIndexURL", anyText(&Settings::LinkIndexURL)},
      {"linkStockURL", anyText(&Settings::LinkStockURL)},
  };
  return keys;
}

using LineSetter = std::function<bool(LineStyle&, const std::string&)>;

LineSetter lineText(std::string LineStyle::*field) {
  return [field](LineStyle& l, const std::string& v) {
    l.*field = v;
    return true;
  };
}

const std::map<std::string, LineSetter>& lineKeys() {
  static const std::map<std::string, LineSetter> keys = {
      {"speed", lineText(&LineStyle::Speed)},
      {"font", lineText(&LineStyle::Font)},
      {"size", [](LineStyle& l, const std::string& v) { return setRange(l.Size, v, 10, 26); }},
      {"bg", lineText(&LineStyle::Bg)},
      {"text", lineText(&LineStyle::Text)},
      {"color", lineText(&LineStyle::Color)},
      {"alpha", [](LineStyle& l, const std::string& v) { return setRange(l.Alpha, v, 40, 100); }},
      {"alert", lineText(&LineStyle::Alert)},
      {"rows",
       [](LineStyle& l, const std::string& v) {
         l.Rows = v == "2" ? 2 : 1;
         return true;
       }},
      {"show", lineText(&LineStyle::Show)},
      {"icon", lineText(&LineStyle::Icon)},
      {"motion", lineText(&LineStyle::Motion)},
      {"change", lineText(&LineStyle::Change)},
      {"gap", lineText(&LineStyle::Gap)},
      {"label", lineText(&LineStyle::Label)},
      {"sound", lineText(&LineStyle::Sound)},
  };
  return keys;
}

}  // namespace

namespace {

size_t itemCount(const std::string& list) {
  size_t n = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    if (comma > start) ++n;
    start = comma + 1;
  }
  return n;
}

const std::string* gradeOf(const Settings& s, const std::string& key) {
  if (key == "grade1") return &s.Grade1;
  if (key == "grade2") return &s.Grade2;
  if (key == "grade3") return &s.Grade3;
  return nullptr;
}

}  // namespace

Result<void> checkSettingSize(const Settings& s, const std::string& key, const std::string& value) {
  if (value.size() > kMaxSettingText)
    return fail("the value is longer than " + std::to_string(kMaxSettingText) + " bytes");
  if (const std::string* grade = gradeOf(s, key)) {
    const std::string next = toggleIn(*grade, value);
    if (next.size() > kMaxSettingText || itemCount(next) > kMaxGradeItems)
      return fail("the list would hold more than " + std::to_string(kMaxGradeItems) + " items");
  }
  return {};
}

bool applySetting(Settings& s, int64_t line, const std::string& key, const std::string& value) {
  if (!checkSettingSize(s, key, value)) return false;
  if (line >= 1 && line <= 6) {
    auto it = lineKeys().find(key);
    return it != lineKeys().end() && it->second(s.Lines[static_cast<size_t>(line - 1)], value);
  }
  auto it = globalKeys().find(key);
  return it != globalKeys().end() && it->second(s, value);
}

}  // namespace tw
