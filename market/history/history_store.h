#pragma once
// The price history of the quote keys someone wants: a 5-minute series of
// the last 24 hours and a daily series of the last 365 days per key. The
// history worker fills it from the sources and the live quotes; the card and
// the alerts read it.
//
// Memory is bounded by the wanted keys: a key nobody has wanted for
// kHistoryKeepMs is dropped, with its file. Each key is kept in a file of its
// own in the store's folder, written whole and renamed over the old one, so
// a kill leaves either the old file or the new one.
//
// One mutex guards the store; operations hand out copies.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "market/history/candle_sources.h"
#include "market/history/series.h"

namespace tw {

// How long an unwanted key's history stays, so that a card opened again or
// a line moved back finds its chart at once.
inline constexpr int64_t kHistoryKeepMs = 10 * 60 * 1000;

// What a page draws: [time ms, close] oldest first, and the span's range.
struct HistoryView {
  std::vector<std::pair<int64_t, double>> points;
  double high = 0;
  double low = 0;
  bool liveOnly = false;  // built from the live quotes since start only
};

class HistoryStore {
 public:
  // folder "" keeps nothing on disk.
  explicit HistoryStore(std::string folder);

  // The keys wanted from now on. A newly wanted key starts from its file, if
  // it has one. Keys unwanted for kHistoryKeepMs are dropped.
  void want(const std::set<std::string>& keys, int64_t nowMs);
  // The keys wanted now, sorted.
  std::vector<std::string> wanted();
  bool has(std::string_view key);

  // A live quote of a wanted key, into both series; false when nothing
  // changed (or the key is not wanted).
  bool tick(std::string_view key, int64_t ms, double price, double dayVolume, int64_t nowMs);
  // A source's candles of a wanted key.
  void merge(std::string_view key, Span span, const std::vector<Candle>& candles, int64_t nowMs);
  // Marks a key whose history comes from the live quotes only.
  void setLiveOnly(std::string_view key, bool liveOnly);

  // A copy of the series' candles (trimmed to now); nullopt when the key is not kept.
  std::optional<std::vector<Candle>> candles(std::string_view key, Span span, int64_t nowMs);
  HistoryView view(std::string_view key, Span span, int64_t nowMs);

  // Writes every key changed since its last write.
  void saveChanged();

  // The file of key in the folder: its bytes in hex, so no key can name a
  // path of its own.
  static std::string fileName(std::string_view key);

 private:
  struct Entry {
    Series day = Series::intraday();
    Series year = Series::daily();
    bool liveOnly = false;
    bool changed = false;
    int64_t unwantedSince = 0;  // 0 while wanted
  };
  Entry* find(std::string_view key);
  void load(const std::string& key, Entry& e, int64_t nowMs);
  std::string pathOf(std::string_view key) const;

  const std::string folder_;
  std::mutex mu_;
  std::map<std::string, Entry, std::less<>> keys_;
};

}  // namespace tw
