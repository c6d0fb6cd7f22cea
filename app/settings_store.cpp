#include "app/settings_store.h"

#include "base/log.h"
#include "base/stored_file.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tw {

void repairLines(Settings& s) {
  for (auto& l : s.Lines) {
    if (l.Size == 0) l = defaultStyle();
    if (l.Rows == 0) {
      l.Rows = 1;
      l.Show = "sym";
    }
    if (l.Icon.empty()) {
      l.Icon = "auto";
      if (l.Show == "icon") l.Show = "sym";
    }
    if (l.Motion.empty()) {
      l.Motion = "scroll";
      l.Change = "pct";
      l.Gap = "normal";
      l.Label = "show";
    }
    if (l.Sound.empty()) l.Sound = "chime";
    if (l.Alpha == 0) {
      l.Alpha = 100;
      l.Alert = "gold";
    }
  }
}

void repairGlobals(Settings& s, const std::string& path) {
  if (s.Volume == 0 && !hasKey(path, "volume")) s.Volume = 70;
  if (s.Grade1.empty() && !hasKey(path, "grade1")) {
    s.Grade1 = "blink";
    s.Grade2 = "blink,sound,toast";
    s.Grade3 = "blink,sound,toast,bar";
  }
  if (s.Errors.empty()) s.Errors = "on";
  if (s.Usage.empty()) s.Usage = "on";
  if (s.LinkStock.empty()) s.LinkStock = "tradingview";
  if (s.LinkCrypto.empty()) {
    s.LinkCrypto = "tradingview";
    s.LinkIndex = "tradingview";
  }
  if (s.FullHide.empty()) {
    s.FullHide = "on";
    s.AutoHide = "off";
  }
  if (s.Mark == 0 && !hasKey(path, "mark")) s.Mark = 60;
  if (s.Flash == 0) s.Flash = 4;
  if (s.Handle.empty()) s.Handle = "right";
}

bool hasKey(const std::string& path, const std::string& key) {
  auto data = readFile(path);
  if (!data) return false;
  auto doc = parseJson<nlohmann::json>(*data);
  return doc.is_object() && doc.contains(key);
}

std::string toggleIn(const std::string& list, const std::string& item) {
  std::vector<std::string> pieces;
  bool present = false;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string piece = list.substr(start, comma - start);
    if (piece == item)
      present = true;
    else if (!piece.empty())
      pieces.push_back(std::move(piece));
    start = comma + 1;
  }
  if (!present) pieces.push_back(item);
  std::string out;
  for (auto& p : pieces) {
    if (!out.empty()) out += ',';
    out += p;
  }
  return out;
}

// ---- Store ----

Store::Store(std::string path, Settings initial) : path_(std::move(path)), s_(std::move(initial)) {}

Settings Store::get() const {
  std::lock_guard lock(m_);
  return s_;
}

Settings Store::update(const std::function<void(Settings&)>& change) {
  std::unique_lock lock(m_);
  Settings before = s_;
  change(s_);
  std::string text = encodeSettings(s_);
  if (text.size() > kMaxSettingsFile) {
    // The next start would refuse the file and lose every setting.
    s_ = std::move(before);
    logLine("settings.json: a change that would make the file larger than 64 MiB was not made");
    return s_;
  }
  Settings copy = s_;
  std::lock_guard write(writeM_);
  lock.unlock();
  (void)writeFileAtomic(path_, text);  // a failed write keeps the change in memory
  return copy;
}

std::string Store::folder() const {
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? "." : path_.substr(0, slash);
}

std::shared_ptr<Store> newStore(const std::string& configDir) {
  std::string folder = configDir.empty() ? std::string("Tickwell") : joinPath(configDir, "Tickwell");
  (void)makeDirs(folder);
  std::string path = joinPath(folder, "settings.json");
  Settings s = builtInSettings();
  constexpr std::string_view instead = "starting with the built-in settings";
  bool readable = false;
  if (auto data = readStored(path, instead)) {
    auto doc = parseJson<nlohmann::json>(*data);
    if (auto beyond = jsonBeyondLimits(*data)) {
      logRefused(path, *beyond, instead);
    } else if (doc.is_discarded()) {
      logRefused(path, "not valid JSON", instead);
    } else if (!doc.is_object()) {
      logRefused(path, "not a JSON object", instead);
    } else {
      decodeOver(s, doc);
      readable = true;
    }
  }
  repairLines(s);
  // The repairs that look at the file's keys read it again; a file that
  // could not be read has none.
  repairGlobals(s, readable ? path : std::string());
  return std::make_shared<Store>(path, std::move(s));
}

}  // namespace tw
