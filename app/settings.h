#pragma once
// The user's preferences: one Settings record with six LineStyle records,
// persisted as "settings.json" with every field, in this order.
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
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

// The repairs made after reading the file; path is the file (for hasKey).
void repairLines(Settings& s);
void repairGlobals(Settings& s, const std::string& path);

// True when the file at path reads as a JSON object with key at its top level.
bool hasKey(const std::string& path, const std::string& key);

// Adds item to a comma-separated list, or removes it (every copy) when present.
std::string toggleIn(const std::string& list, const std::string& item);

// Applies one Set(line, key, value) to s; false when the key is unknown or
// the value fails its check (s is then unchanged).
bool applySetting(Settings& s, int64_t line, const std::string& key, const std::string& value);

// The settings store: a lock, the file's path and the current record.
class Store {
 public:
  explicit Store(std::string path, Settings initial);

  Settings get() const;
  // Runs change under the lock, writes the file from the copy it leaves (in
  // the order of the updates) and returns that copy.
  Settings update(const std::function<void(Settings&)>& change);
  const std::string& path() const { return path_; }
  std::string folder() const;

 private:
  mutable std::mutex m_;
  std::mutex writeM_;  // taken before m_ is released, so writes keep the order of changes
  const std::string path_;
  Settings s_;
};

// Creates the folder configDir/Tickwell ("Tickwell" when configDir is empty),
// reads and repairs "settings.json". Never fails.
std::shared_ptr<Store> newStore(const std::string& configDir);

}  // namespace tw
