// The alerter's files: the once-set, the seeding from the alert log, the
// alert and change logs, the report and pruning.
#include "alerts/alerter.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "alerts/jsonl.h"
#include "base/local_time.h"
#include "base/stored_file.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tw {

namespace {

std::string jsonLine(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

// Keys whose value is true; anything else in the file is passed over.
std::set<std::string> loadOnce(const std::string& path) {
  std::set<std::string> out;
  constexpr std::string_view instead = "no \"Only once\" alert counts as fired";
  auto text = readStored(path, instead);
  if (!text) return out;
  Json j = parseJson(*text);
  if (j.is_discarded() || !j.is_object()) {
    logRefused(path, j.is_discarded() ? "not valid JSON" : "not a JSON object", instead);
    return out;
  }
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.value().is_boolean() && it.value().get<bool>()) out.insert(it.key());
  return out;
}

// The keep setting as a number of days; 0 for "always" and anything unreadable.
int keepDays(const std::string& keep) {
  std::string_view s = keep;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int64_t days = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), days);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || days < 1) return 0;
  // Any number beyond a few centuries keeps every record the clock can hold.
  return static_cast<int>(std::min<int64_t>(days, 1'000'000));
}

}  // namespace

Alerter::Alerter(std::string folder, std::shared_ptr<Clock> clock, Notify notify)
    : dir(std::move(folder)),
      note(std::move(notify)),
      started(clock->mono()),
      clock_(std::move(clock)) {
  once = loadOnce(joinPath(dir, kOnceFile));
  // Each key's last firing from the log, so the frequency gates hold across
  // a restart; a later record of a key replaces an earlier one.
  size_t passedOver = 0;
  auto seeded = readLines(joinPath(dir, kAlertLog), [&](std::string_view line) {
    auto rec = parseFired(line);
    if (!rec) ++passedOver;
    if (!rec || rec->Key.empty()) return;
    auto t = parseRfc3339(rec->Time);
    if (!t) return;
    state[rec->Key] = AlertState{*t};
  });
  if (seeded) passedOver += *seeded;  // lines far too long to be records
  if (!seeded)
    logRefused(joinPath(dir, kAlertLog), seeded.error(), "alert frequencies start afresh");
  else if (passedOver)
    logRefused(joinPath(dir, kAlertLog), fmt::format("{} line(s) that are no alert record", passedOver),
               "passed over");
}

Alerter::~Alerter() = default;

std::shared_ptr<Alerter> newAlerter(const std::string& dir, std::shared_ptr<Clock> clock, Notify note) {
  return std::make_shared<Alerter>(dir, std::move(clock), std::move(note));
}

void Alerter::connect(AlertHost host) { host_ = std::move(host); }

void Alerter::setChannels(std::shared_ptr<DeliveryChannels> channels) {
  std::lock_guard lock(mu);
  channels_ = std::move(channels);
}

void Alerter::writeOnceLocked() {
  Json j = Json::object();
  for (const auto& key : once) j[key] = true;  // the set is sorted
  (void)writeFileAtomic(joinPath(dir, kOnceFile), j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void Alerter::log(const Fired& record) {
  std::string line = jsonLine(record);
  std::lock_guard lock(mu);
  (void)appendLines(joinPath(dir, kAlertLog), std::move(line));
}

void Alerter::logChanges(const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                         const std::vector<StudioLine>& lines) {
  auto changes = deckChanges(before, after, lines, rfc3339(clock_->now()));
  if (changes.empty()) return;
  std::string text;
  for (const auto& c : changes) text += jsonLine(c);
  std::lock_guard lock(mu);
  (void)appendLines(joinPath(dir, kChangeLog), std::move(text));
}

ReportData Alerter::reportData() const { return readReport(dir); }

void Alerter::prune(const std::string& keep) {
  int days = keepDays(keep);
  if (days < 1) return;
  WallTime cutoff = localDaysBefore(clock_->now(), days);
  std::lock_guard lock(mu);
  pruneLines(joinPath(dir, kAlertLog), cutoff);
  pruneLines(joinPath(dir, kChangeLog), cutoff);
}

void Alerter::openDataFolder() {
  if (host_.openFolder) (void)host_.openFolder(dir);
}

}  // namespace tw
