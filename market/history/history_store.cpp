/*
 * Holds a day and a year series per key in a map and mirrors them to one JSON file per key. want
 * decides which keys exist: it loads a new key's file and drops keys left unwanted too long. tick,
 * merge and setLiveOnly find an existing entry and flag it as changed, and saveChanged writes the
 * flagged ones. Readers get trimmed copies, so no reference into the map leaves the lock.
 */
#include "market/history/history_store.h"

#include <algorithm>
#include <cstdio>

#include "base/log.h"
#include "base/stored_file.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tw {

namespace {

constexpr size_t kHistoryFileCap = 4u << 20;  // a year and a day of candles is ~100 KB
constexpr std::string_view kInstead = "its history is fetched again";

// The field order here is the file format; candlesFrom reads the same six positions back.
Json candlesJson(const std::vector<Candle>& candles) {
  Json out = Json::array();
  for (const Candle& c : candles) out.push_back(Json::array({c.t, c.open, c.high, c.low, c.close, c.volume}));
  return out;
}

// All or nothing: one malformed row refuses the whole list, unlike the source readers, which skip
// it. An empty list is valid.
std::optional<std::vector<Candle>> candlesFrom(const Json& j) {
  if (!j.is_array()) return std::nullopt;
  std::vector<Candle> out;
  out.reserve(j.size());
  for (const Json& row : j) {
    if (!row.is_array() || row.size() != 6) return std::nullopt;
    for (const Json& v : row)
      if (!v.is_number()) return std::nullopt;
    out.push_back(Candle{row[0].get<int64_t>(), row[1].get<double>(), row[2].get<double>(), row[3].get<double>(),
                         row[4].get<double>(), row[5].get<double>()});
  }
  return out;
}

}  // namespace

HistoryStore::HistoryStore(std::string folder) : folder_(std::move(folder)) {}

// Each byte becomes two hex digits, so different keys get different names: "x:" gives "783a.json".
std::string HistoryStore::fileName(std::string_view key) {
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(key.size() * 2 + 5);
  for (char ch : key) {
    // Without the cast a byte above 127 could be negative and index outside hex.
    auto c = static_cast<unsigned char>(ch);
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out + ".json";
}

std::string HistoryStore::pathOf(std::string_view key) const { return joinPath(folder_, fileName(key)); }

// The caller must hold mu_. The pointer stays good until want erases that entry, since a map does
// not move its nodes.
HistoryStore::Entry* HistoryStore::find(std::string_view key) {
  auto it = keys_.find(key);
  return it == keys_.end() ? nullptr : &it->second;
}

// Runs under mu_, called from want. Both series must be readable before either is restored, so a
// refused file leaves the entry as new.
void HistoryStore::load(const std::string& key, Entry& e, int64_t nowMs) {
  if (folder_.empty()) return;
  const std::string path = pathOf(key);
  auto text = readStored(path, kInstead, kHistoryFileCap);
  if (!text) return;
  Json doc = Json::parse(*text, nullptr, false);
  std::optional<std::vector<Candle>> day, year;
  // value() throws on anything but an object, a failed parse included, so is_object has to come
  // first.
  if (doc.is_object() && doc.value("key", "") == key) {
    if (auto it = doc.find("day"); it != doc.end()) day = candlesFrom(*it);
    if (auto it = doc.find("year"); it != doc.end()) year = candlesFrom(*it);
  }
  if (!day || !year) {
    logRefused(path, "not a price history of " + key, kInstead);
    return;
  }
  const int64_t lastTick = doc.value("lastTick", int64_t{0});
  e.day.restore(*day, lastTick, nowMs);
  e.year.restore(*year, lastTick, nowMs);
  e.liveOnly = doc.value("liveOnly", false);
}

void HistoryStore::want(const std::set<std::string>& keys, int64_t nowMs) {
  // Collected under the lock so that the files can be removed after it is released.
  std::vector<std::string> dropped;
  {
    std::lock_guard lock(mu_);
    for (const std::string& key : keys) {
      // An entry already present keeps its series, and its file is not read again.
      auto [it, added] = keys_.try_emplace(key);
      it->second.unwantedSince = 0;
      if (added) load(key, it->second, nowMs);
    }
    for (auto it = keys_.begin(); it != keys_.end();) {
      Entry& e = it->second;
      if (!keys.contains(it->first)) {
        // The waiting time starts at the first call that misses the key. First missed at 1,000,000
        // ms, it goes at the first call from 1,600,000 ms on; being wanted in between resets it.
        if (e.unwantedSince == 0) e.unwantedSince = nowMs;
        if (nowMs - e.unwantedSince >= kHistoryKeepMs) {
          dropped.push_back(it->first);
          it = keys_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  // A dropped key's file goes too: the folder holds no more than memory does.
  if (!folder_.empty())
    for (const std::string& key : dropped) std::remove(pathOf(key).c_str());
}

std::vector<std::string> HistoryStore::wanted() {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& [key, e] : keys_)
    if (e.unwantedSince == 0) out.push_back(key);
  return out;
}

bool HistoryStore::has(std::string_view key) {
  std::lock_guard lock(mu_);
  return find(key) != nullptr;
}

bool HistoryStore::tick(std::string_view key, int64_t ms, double price, double dayVolume, int64_t nowMs) {
  std::lock_guard lock(mu_);
  Entry* e = find(key);
  if (!e) return false;
  // Both results are taken before they are combined, as || on the calls would skip the year after
  // a change in the day. The quote's volume covers a whole day, so the five-minute series gets 0.
  bool a = e->day.tick(ms, price, 0, nowMs);
  bool b = e->year.tick(ms, price, dayVolume, nowMs);
  if (a || b) e->changed = true;
  return a || b;
}

void HistoryStore::merge(std::string_view key, Span span, const std::vector<Candle>& candles, int64_t nowMs) {
  std::lock_guard lock(mu_);
  Entry* e = find(key);
  // The key may have been dropped while its candles were being fetched; they are then discarded.
  if (!e) return;
  (span == Span::Day ? e->day : e->year).merge(candles, nowMs);
  e->changed = true;
}

void HistoryStore::setLiveOnly(std::string_view key, bool liveOnly) {
  std::lock_guard lock(mu_);
  // The worker repeats this call each round for live-only keys, so an unchanged mark must not
  // cause a write.
  if (Entry* e = find(key); e && e->liveOnly != liveOnly) {
    e->liveOnly = liveOnly;
    e->changed = true;
  }
}

std::optional<std::vector<Candle>> HistoryStore::candles(std::string_view key, Span span, int64_t nowMs) {
  std::lock_guard lock(mu_);
  Entry* e = find(key);
  if (!e) return std::nullopt;
  Series& s = span == Span::Day ? e->day : e->year;
  s.trim(nowMs);
  return s.candles();
}

HistoryView HistoryStore::view(std::string_view key, Span span, int64_t nowMs) {
  HistoryView v;
  std::lock_guard lock(mu_);
  Entry* e = find(key);
  if (!e) return v;
  v.liveOnly = e->liveOnly;
  Series& s = span == Span::Day ? e->day : e->year;
  s.trim(nowMs);
  v.points.reserve(s.candles().size());
  for (const Candle& c : s.candles()) {
    v.points.emplace_back(c.t, c.close);
    // The first candle sets the range; starting from the default 0 would hold low at 0 for any
    // positive price.
    if (v.points.size() == 1) {
      v.high = c.high;
      v.low = c.low;
    } else {
      v.high = std::max(v.high, c.high);
      v.low = std::min(v.low, c.low);
    }
  }
  return v;
}

void HistoryStore::saveChanged() {
  if (folder_.empty()) return;
  // The texts are built under the lock and written after it, so slow disks do not hold up ticks
  // and readers.
  std::vector<std::pair<std::string, std::string>> writes;
  {
    std::lock_guard lock(mu_);
    for (auto& [key, e] : keys_) {
      if (!e.changed) continue;
      // Cleared together with taking the copy: a tick that arrives during the write sets it again
      // and is saved next time.
      e.changed = false;
      Json doc = {{"key", key},
                  {"liveOnly", e.liveOnly},
                  {"lastTick", std::max(e.day.lastTick(), e.year.lastTick())},
                  {"day", candlesJson(e.day.candles())},
                  {"year", candlesJson(e.year.candles())}};
      writes.emplace_back(pathOf(key), doc.dump());
    }
  }
  if (writes.empty()) return;
  if (auto made = makeDirs(folder_); !made) {
    logf("[history] cannot make {}: {}", folder_, made.error());
    return;
  }
  for (const auto& [path, data] : writes)
    if (auto w = writeFileAtomic(path, data); !w) logf("[history] cannot write {}: {}", path, w.error());
}

}  // namespace tw
