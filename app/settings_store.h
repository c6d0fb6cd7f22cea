#pragma once
// The settings store: the record of base/settings.h kept in "settings.json",
// read and repaired at start, written on every change; and the key
// vocabulary of Set.
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/settings.h"
#include "platform/result.h"

namespace tw {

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

// Bounds that keep "settings.json" small enough for the next start to read.
// A text setting holds a word, an address template or a program's path: 4,096
// bytes is the longest path a Linux system takes and twice what browsers take
// as an address. A grade's list has four action words; 16 leaves room for more.
inline constexpr size_t kMaxSettingText = 4096;
inline constexpr size_t kMaxGradeItems = 16;
// The largest "settings.json" a start reads; a change whose file would be
// larger is not made.
inline constexpr size_t kMaxSettingsFile = 64u << 20;

// Why Set(line, key, value) may not change s; ok when it may (the value's
// own check is applySetting's).
Result<void> checkSettingSize(const Settings& s, const std::string& key, const std::string& value);

// The settings store: a lock, the file's path and the current record.
class Store final : public SettingsAccess {
 public:
  explicit Store(std::string path, Settings initial);

  Settings get() const override;
  // Runs change under the lock, writes the file from the copy it leaves (in
  // the order of the updates) and returns that copy. A change whose file
  // would be larger than kMaxSettingsFile is undone and not written.
  Settings update(const std::function<void(Settings&)>& change) override;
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
