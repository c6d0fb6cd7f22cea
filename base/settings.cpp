// The settings record's defaults and its JSON form, the same for the file
// and for the "settings" event.
#include "base/settings.h"

#include <cmath>
#include <variant>

namespace tw {
namespace {

template <typename R>
using Member = std::variant<std::string R::*, int64_t R::*, double R::*, bool R::*>;

template <typename R>
struct Field {
  const char* key;
  Member<R> member;
};

// The file's keys, in the order they are written.
const std::vector<Field<LineStyle>>& styleFields() {
  static const std::vector<Field<LineStyle>> f = {
      {"speed", &LineStyle::Speed}, {"font", &LineStyle::Font},     {"size", &LineStyle::Size},
      {"bg", &LineStyle::Bg},       {"text", &LineStyle::Text},     {"color", &LineStyle::Color},
      {"alpha", &LineStyle::Alpha}, {"alert", &LineStyle::Alert},   {"rows", &LineStyle::Rows},
      {"show", &LineStyle::Show},   {"icon", &LineStyle::Icon},     {"motion", &LineStyle::Motion},
      {"change", &LineStyle::Change}, {"gap", &LineStyle::Gap},     {"label", &LineStyle::Label},
      {"sound", &LineStyle::Sound},
  };
  return f;
}

const std::vector<Field<Settings>>& settingsFields() {
  static const std::vector<Field<Settings>> f = {
      {"position", &Settings::Position},
      {"freeY", &Settings::FreeY},
      {"handle", &Settings::Handle},
      {"space", &Settings::Space},
      {"mouse", &Settings::Mouse},
      {"hidden", &Settings::Hidden},
      {"autostart", &Settings::Autostart},
      {"asked", &Settings::Asked},
      {"volume", &Settings::Volume},
      {"repeat", &Settings::Repeat},
      {"flash", &Settings::Flash},
      {"blink", &Settings::Blink},
      {"mark", &Settings::Mark},
      {"monitor", &Settings::Monitor},
      {"span", &Settings::Span},
      {"linkCrypto", &Settings::LinkCrypto},
      {"linkCryptoURL", &Settings::LinkCryptoURL},
      {"linkIndex", &Settings::LinkIndex},
      {"linkIndexURL", &Settings::LinkIndexURL},
      {"linkStock", &Settings::LinkStock},
      {"linkStockURL", &Settings::LinkStockURL},
      {"htsPath", &Settings::HTSPath},
      {"fullHide", &Settings::FullHide},
      {"autoHide", &Settings::AutoHide},
      {"grade1", &Settings::Grade1},
      {"grade2", &Settings::Grade2},
      {"grade3", &Settings::Grade3},
      {"emailAlerts", &Settings::EmailAlerts},
      {"emailBare", &Settings::EmailBare},
      {"quiet", &Settings::Quiet},
      {"keep", &Settings::Keep},
      {"errors", &Settings::Errors},
      {"usage", &Settings::Usage},
      {"reportsAsked", &Settings::ReportsAsked},
      {"hintShown", &Settings::HintShown},
  };
  return f;
}

template <typename R>
void writeFields(nlohmann::ordered_json& out, const R& r, const std::vector<Field<R>>& fields) {
  for (auto& f : fields) std::visit([&](auto m) { out[f.key] = r.*m; }, f.member);
}

// A value of the wrong JSON type leaves the field as it was; so does a
// number that does not fit the field (a fraction or out of range for integers).
template <typename R>
void readFields(R& r, const nlohmann::json& obj, const std::vector<Field<R>>& fields) {
  for (auto& f : fields) {
    auto it = obj.find(f.key);
    if (it == obj.end()) continue;
    const auto& v = *it;
    std::visit(
        [&](auto m) {
          using T = std::remove_reference_t<decltype(r.*m)>;
          if constexpr (std::is_same_v<T, std::string>) {
            if (v.is_string()) r.*m = v.template get<std::string>();
          } else if constexpr (std::is_same_v<T, bool>) {
            if (v.is_boolean()) r.*m = v.template get<bool>();
          } else if constexpr (std::is_same_v<T, int64_t>) {
            if (v.is_number_integer()) {
              if (v.is_number_unsigned() && v.template get<uint64_t>() > uint64_t(INT64_MAX)) return;
              r.*m = v.template get<int64_t>();
            }
          } else {
            if (v.is_number()) r.*m = v.template get<double>();
          }
        },
        f.member);
  }
}

}  // namespace

LineStyle defaultStyle() {
  LineStyle s;
  s.Speed = "1x";
  s.Font = "mono";
  s.Size = 13;
  s.Bg = "home";
  s.Text = "home";
  s.Color = "market";
  s.Alpha = 100;
  s.Alert = "gold";
  s.Rows = 1;
  s.Show = "sym";
  s.Icon = "auto";
  s.Motion = "scroll";
  s.Change = "pct";
  s.Gap = "normal";
  s.Label = "show";
  s.Sound = "chime";
  return s;
}

Settings builtInSettings() {
  Settings s;
  s.Position = "top";
  s.Handle = "right";
  s.Space = "reserve";
  s.Mouse = "pass";
  s.Volume = 70;
  s.Flash = 4;
  s.Mark = 60;
  s.LinkCrypto = "tradingview";
  s.LinkIndex = "tradingview";
  s.FullHide = "on";
  s.AutoHide = "off";
  s.Lines.fill(defaultStyle());
  return s;
}

int lineHeight(const LineStyle& style) {
  double size = style.Size < 10 ? 13 : static_cast<double>(style.Size);
  return static_cast<int>(std::lround(size * (style.Rows == 2 ? 3.9 : 2.3)));
}

nlohmann::ordered_json toJson(const LineStyle& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  writeFields(out, s, styleFields());
  return out;
}

nlohmann::ordered_json toJson(const Settings& s) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  writeFields(out, s, settingsFields());
  auto lines = nlohmann::ordered_json::array();
  for (auto& l : s.Lines) lines.push_back(toJson(l));
  out["lines"] = std::move(lines);
  return out;
}

std::string encodeSettings(const Settings& s) { return toJson(s).dump(2); }

void decodeOver(Settings& s, const nlohmann::json& doc) {
  if (!doc.is_object()) return;
  readFields(s, doc, settingsFields());
  auto it = doc.find("lines");
  if (it == doc.end() || !it->is_array()) return;
  const auto& lines = *it;
  for (size_t i = 0; i < s.Lines.size(); ++i) {
    if (i >= lines.size()) {
      s.Lines[i] = LineStyle{};  // missing entries start all zero and are repaired
    } else if (lines[i].is_object()) {
      readFields(s.Lines[i], lines[i], styleFields());
    }
  }
}

}  // namespace tw
