#pragma once
// The user's preferences: one Settings record with six LineStyle records, its
// built-in values and its JSON form ("settings.json" and the "settings"
// event, every field in this order). Every part of the program reads the
// record; only the settings store (app/) keeps and writes it.
#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tw {

struct LineStyle {
  std::string Speed;
  std::string Font;
  int64_t Size = 0;
  std::string Bg;
  std::string Text;
  std::string Color;
  int64_t Alpha = 0;
  std::string Alert;
  int64_t Rows = 0;
  std::string Show;
  std::string Icon;
  std::string Motion;
  std::string Change;
  std::string Gap;
  std::string Label;
  std::string Sound;
  bool operator==(const LineStyle&) const = default;
};

struct Settings {
  std::string Position;
  double FreeY = 0;
  std::string Handle;
  std::string Space;
  std::string Mouse;
  bool Hidden = false;
  bool Autostart = false;
  bool Asked = false;
  int64_t Volume = 0;
  std::string Repeat;
  int64_t Flash = 0;
  int64_t Blink = 0;
  int64_t Mark = 0;
  int64_t Monitor = 0;
  std::string Span;
  std::string LinkCrypto;
  std::string LinkCryptoURL;
  std::string LinkIndex;
  std::string LinkIndexURL;
  std::string LinkStock;
  std::string LinkStockURL;
  std::string HTSPath;
  std::string FullHide;
  std::string AutoHide;
  std::string Grade1;
  std::string Grade2;
  std::string Grade3;
  bool EmailAlerts = false;
  bool EmailBare = false;
  std::string Quiet;
  std::string Keep;
  std::string Errors;
  std::string Usage;
  // The user has seen the choice of error reports and usage statistics
  // once; until then neither is sent, whatever the two settings say.
  bool ReportsAsked = false;
  // The bar has told the user once how to take the mouse (its tools' hint).
  bool HintShown = false;
  std::array<LineStyle, 6> Lines{};
  bool operator==(const Settings&) const = default;
};

LineStyle defaultStyle();
// The record before the file is read: built-in values, default style on every line.
Settings builtInSettings();

// A line's height in device-independent pixels.
int lineHeight(const LineStyle& style);

// The JSON form of the file and of the "settings" event, keys in field order.
nlohmann::ordered_json toJson(const LineStyle& s);
nlohmann::ordered_json toJson(const Settings& s);
std::string encodeSettings(const Settings& s);  // two-space indentation

// Decodes doc over s: present keys of the right type replace, others keep.
void decodeOver(Settings& s, const nlohmann::json& doc);

// Reading and changing the settings, for the parts that need more than the
// program-wide currentSettings. The settings store provides it.
class SettingsAccess {
 public:
  virtual ~SettingsAccess() = default;
  // A copy of the current record.
  virtual Settings get() const = 0;
  // Runs change on the record, keeps the result and returns a copy of it.
  virtual Settings update(const std::function<void(Settings&)>& change) = 0;
};

}  // namespace tw
