// The stored files under kills: a program that writes every file the
// program keeps through the real store code, round after round, until it is
// killed; and the check of what a kill left behind.
//
//   tickwell_kill_writer write DIR   writes forever (generation after generation)
//   tickwell_kill_writer check DIR   exits 1 unless every file is one whole
//                                    document of some generation
//
// Each generation g writes settings.json (Set through the settings store),
// lines.json (a publish of the deck store), studio.json (a studio save),
// alerts-once.json and a line of alerts.jsonl (an "Only once" alert firing
// through the alerter). Every document carries g, so the check can rebuild
// the exact text it must be.
#include <iostream>
#include <set>
#include <string>

#include "alerts/alerter.h"
#include "alerts/fired.h"
#include "alerts/jsonl.h"
#include "alerts/report.h"
#include "app/settings_store.h"
#include "decks/decks.h"
#include "decks/studio_store.h"
#include "platform/fake/manual_clock.h"
#include "platform/files.h"

namespace tw {
namespace {

std::string linkOf(uint64_t g) { return "https://chart.test/" + std::to_string(g) + "/{sym}"; }

// A generation's published decks: more symbols as g grows, so the file's
// length changes from round to round.
std::vector<StudioLine> linesOf(uint64_t g) {
  StudioLine l;
  l.Line = 1;
  l.Name = "Deck " + std::to_string(g);
  l.Mk = "CR";
  for (uint64_t i = 0; i < 50 + g % 200; ++i) l.Syms.push_back("C" + std::to_string(i));
  return {l};
}

std::string studioOf(uint64_t g) {
  Json j = {{"gen", g}, {"pad", std::string(100000 + g % 5000, 'x')}};
  return j.dump();
}

// One deck line with one "Only once" alert of this generation, whose price
// crosses it on the second pass.
struct AlertBench {
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::mutex m;
  std::vector<StudioLine> lines;
  std::vector<LineInfo> layout;
  double price = 0;
  std::shared_ptr<Alerter> al;

  explicit AlertBench(const std::string& dir) {
    LineInfo info;
    info.Name = "Majors";
    info.Owned = true;
    info.Src = 1;
    info.Keys = {"c:BTC"};
    layout = {info};
    al = newAlerter(dir, clock, [](const std::string&, const std::string&, const std::string&) -> Result<void> {
      return {};
    });
    AlertHost host;
    host.decks = [this] {
      std::lock_guard lock(m);
      return AlertDecks{std::make_shared<const std::vector<StudioLine>>(lines), layout};
    };
    host.quote = [this](const std::string&) {
      std::lock_guard lock(m);
      Quote q;
      q.Kind = "crypto";
      q.Sym = "BTC";
      q.Ccy = "USD";
      q.Price = price;
      return q;
    };
    host.quoteOf = host.quote;
    host.prefs = [] { return AlertPrefs{"blink", "blink,sound,toast", "blink,sound,toast,bar", "", ""}; };
    host.emit = [](const std::string&, const Json&) {};
    host.openFolder = [](const std::string&) -> Result<void> { return {}; };
    al->connect(std::move(host));
    clock->advance(kAlertHold + std::chrono::seconds{1});
  }

  void fire(uint64_t g) {
    {
      std::lock_guard lock(m);
      StudioLine l;
      l.Line = 1;
      l.Name = "Majors";
      l.Mk = "CR";
      AlertRule r;
      r.Who = "BTC";
      r.C = "up";
      r.V = 100;
      r.Grade = 1;
      r.Freq = "Only once";
      r.ID = "g" + std::to_string(g);
      l.Alerts = {r};
      lines = {l};
      price = 99;
    }
    clock->advance(std::chrono::seconds{1});
    al->checkAlerts(clock->now());
    {
      std::lock_guard lock(m);
      price = 101;
    }
    clock->advance(std::chrono::seconds{1});
    al->checkAlerts(clock->now());
    al->waitForJobs();
  }
};

// The newest generation the files hold (0 when none).
uint64_t storedGeneration(const std::string& dir) {
  auto text = readFile(joinPath(dir, "settings.json"));
  if (!text) return 0;
  auto doc = Json::parse(*text, nullptr, false);
  if (!doc.is_object() || !doc.contains("linkStockURL") || !doc["linkStockURL"].is_string()) return 0;
  std::string url = doc["linkStockURL"];
  return std::strtoull(url.c_str() + std::string("https://chart.test/").size(), nullptr, 10);
}

int writeForever(const std::string& root) {
  const std::string dir = joinPath(root, "Tickwell");
  auto settings = newStore(root);
  auto studio = newStudioStore(root);
  fake::ManualClock clock;
  Decks decks(DecksDeps{studio.get(), nullptr, nullptr, &clock, nullptr});
  (void)decks.studioLoad();
  AlertBench alerts(dir);
  for (uint64_t g = storedGeneration(dir) + 1;; ++g) {
    settings->update([&](Settings& s) {
      s.LinkStockURL = linkOf(g);
      s.Volume = static_cast<int64_t>(g % 101);
    });
    decks.studioPublish(linesOf(g));
    decks.studioSave(studioOf(g));
    alerts.fire(g);
  }
}

// The generation a whole document stands for, or nullopt when it is none of
// the writer's documents.
template <typename Rebuild>
std::optional<uint64_t> wholeOf(const std::string& text, uint64_t guess, Rebuild rebuild) {
  if (rebuild(guess) == text) return guess;
  return std::nullopt;
}

int check(const std::string& root) {
  const std::string dir = joinPath(root, "Tickwell");
  int faults = 0;
  auto fault = [&](const std::string& what) {
    std::cerr << "FAULT: " << what << "\n";
    ++faults;
  };

  // settings.json: the store's encoding of a record, byte for byte.
  if (auto text = readFile(joinPath(dir, "settings.json"))) {
    auto doc = Json::parse(*text, nullptr, false);
    Settings s = builtInSettings();
    if (doc.is_discarded()) {
      fault("settings.json is not JSON");
    } else {
      decodeOver(s, doc);
      if (encodeSettings(s) != *text) fault("settings.json is not a whole settings document");
    }
  }
  // lines.json: the compact text of some generation's lines.
  if (auto text = readFile(joinPath(dir, "lines.json"))) {
    auto parsed = parseLines(*text);
    if (!parsed || parsed->size() != 1) {
      fault("lines.json does not read as lines");
    } else {
      uint64_t g = std::strtoull((*parsed)[0].Name.c_str() + 5, nullptr, 10);
      if (!wholeOf(*text, g, [](uint64_t n) { return linesText(linesOf(n)); })) fault("lines.json is torn");
    }
  }
  // studio.json: one saved document.
  if (auto text = readFile(joinPath(dir, "studio.json"))) {
    auto doc = Json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc["gen"].is_number_unsigned())
      fault("studio.json is not a studio document");
    else if (!wholeOf(*text, doc["gen"].get<uint64_t>(), studioOf))
      fault("studio.json is torn");
  }
  // alerts-once.json: an object of true values.
  std::set<std::string> once;
  if (auto text = readFile(joinPath(dir, kOnceFile))) {
    auto doc = Json::parse(*text, nullptr, false);
    if (!doc.is_object()) {
      fault("alerts-once.json is not a JSON object");
    } else {
      for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it.value().is_boolean() || !it.value().get<bool>()) fault("alerts-once.json holds " + it.value().dump());
        once.insert(it.key());
      }
    }
  }
  // alerts.jsonl: every line that ends in a line feed is one whole record;
  // a last line without one may be torn, and the readers pass it over.
  if (auto text = readFile(joinPath(dir, kAlertLog), 512u << 20)) {
    size_t from = 0, whole = 0, torn = 0;
    while (from < text->size()) {
      size_t nl = text->find('\n', from);
      std::string_view line(text->data() + from, (nl == std::string::npos ? text->size() : nl) - from);
      if (parseFired(line))
        ++whole;
      else if (nl != std::string::npos)
        fault("alerts.jsonl: a torn line before the last: " + std::string(line.substr(0, 80)));
      else
        ++torn;
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    size_t read = 0;
    readLines(joinPath(dir, kAlertLog), [&](std::string_view line) {
      if (parseFired(line)) ++read;
    });
    if (read != whole) fault("alerts.jsonl: the reader saw " + std::to_string(read) + " records of " +
                             std::to_string(whole));
    // What the program does with it at start: the alerter seeds from it and
    // the report lists it, torn lines skipped.
    auto clock = std::make_shared<fake::ManualClock>();
    Alerter seeded(dir, clock, nullptr);
    if (readReport(dir).Alerts.size() != whole) fault("alerts.jsonl: the report does not list every record");
    std::cout << "alerts.jsonl: " << whole << " records" << (torn ? ", last line torn" : "") << "\n";
  }
  std::cout << "generation " << storedGeneration(dir) << ", once-set " << once.size() << "\n";
  return faults ? 1 : 0;
}

}  // namespace
}  // namespace tw

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " write|check DIR\n";
    return 2;
  }
  std::string mode = argv[1], dir = argv[2];
  if (mode == "write") return tw::writeForever(dir);
  if (mode == "check") return tw::check(dir);
  std::cerr << "unknown mode " << mode << "\n";
  return 2;
}
