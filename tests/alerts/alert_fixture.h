#pragma once
// An alerter on a manual clock with a host of plain values: one deck line on
// the bar, quotes set by the test, the alert settings, and recorders for the
// events and notifications it sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "alerts/alerter.h"
#include "alerts/jsonl.h"
#include "local_zone.h"
#include "platform/fake/manual_clock.h"
#include "support/temp_dir.h"

namespace tw::test {

struct Note {
  std::string id, title, body;
};

struct AlertFixture : ::testing::Test {
  TempDir dir;
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>(localAt(2027, 1, 15, 12, 0, 0));

  std::mutex m;  // guards everything below: the host is called from the alerter's tasks
  std::vector<StudioLine> lines;
  std::vector<LineInfo> layout;
  std::map<std::string, Quote> quotes;  // by full key
  std::map<std::string, PastPrices> past;  // price history by full key or bare symbol
  AlertPrefs prefs{"blink", "blink,sound,toast", "blink,sound,toast,bar", "", ""};
  std::vector<std::pair<std::string, Json>> events;
  std::vector<Note> notes;
  bool failNotes = false;
  std::vector<std::string> folders;

  std::shared_ptr<Alerter> al;

  AlertFixture() {
    // Slot 1's deck shows as the second line of the bar, after a built-in line.
    LineInfo builtIn;
    builtIn.Name = "Index";
    builtIn.Keys = {"i:KOSPI"};
    LineInfo deckLine;
    deckLine.Name = "Majors";
    deckLine.Owned = true;
    deckLine.Src = 1;
    deckLine.Keys = {"c:BTC", "c:ETH", "x:upbit/KRW:SOL", "n:headline1"};
    layout = {builtIn, deckLine};
    StudioLine l;
    l.Line = 1;
    l.Name = "Majors";
    l.Mk = "CR";
    lines = {l};
  }

  ~AlertFixture() override {
    if (al) al->waitForJobs();
  }

  // A new alerter (as at start-up) now; the 90-second hold starts here.
  Alerter& make() {
    if (al) al->waitForJobs();
    Notify note = [this](const std::string& id, const std::string& title, const std::string& body) -> Result<void> {
      std::lock_guard lock(m);
      if (failNotes) return fail("no notification server");
      notes.push_back({id, title, body});
      return {};
    };
    al = newAlerter(dir.str(), clock, note);
    AlertHost host;
    host.decks = [this] {
      std::lock_guard lock(m);
      return AlertDecks{std::make_shared<const std::vector<StudioLine>>(lines), layout};
    };
    host.quote = [this](const std::string& key) {
      std::lock_guard lock(m);
      auto it = quotes.find(key);
      return it != quotes.end() ? it->second : Quote{};
    };
    host.quoteOf = [this](const std::string& sym) {
      std::lock_guard lock(m);
      for (const char* prefix : {"c:", "s:", "i:"}) {
        auto it = quotes.find(prefix + sym);
        if (it != quotes.end()) return it->second;
      }
      return Quote{};
    };
    host.past = [this](const std::string& keyOrSym) {
      std::lock_guard lock(m);
      auto it = past.find(keyOrSym);
      return it != past.end() ? it->second : PastPrices{};
    };
    host.prefs = [this] {
      std::lock_guard lock(m);
      return prefs;
    };
    host.emit = [this](const std::string& event, const Json& data) {
      std::lock_guard lock(m);
      events.emplace_back(event, data);
    };
    host.openFolder = [this](const std::string& folder) -> Result<void> {
      std::lock_guard lock(m);
      folders.push_back(folder);
      return {};
    };
    al->connect(std::move(host));
    return *al;
  }

  // A restart with no events recorded and no alert log.
  Alerter& restartClean() {
    if (al) al->waitForJobs();
    {
      std::lock_guard lock(m);
      events.clear();
    }
    std::filesystem::remove(dir.file(kAlertLog));
    return make();
  }

  void setRules(std::vector<AlertRule> rules) {
    std::lock_guard lock(m);
    lines[0].Alerts = std::move(rules);
  }

  // A coin quote in US dollars; a price of 0 is no price.
  void price(const std::string& key, double p, const std::string& kind = "crypto", const std::string& ccy = "USD") {
    std::lock_guard lock(m);
    Quote& q = quotes[key];
    q.Kind = kind;
    q.Sym = std::string(symOfKey(key));
    q.Price = p;
    q.Ccy = ccy;
  }
  void unquote(const std::string& key) {
    std::lock_guard lock(m);
    quotes.erase(key);
  }

  // Moves the clock and runs one evaluation pass.
  void passAfter(std::chrono::milliseconds d) {
    clock->advance(d);
    al->checkAlerts(clock->now());
  }

  std::vector<Json> alertEvents() {
    std::lock_guard lock(m);
    std::vector<Json> out;
    for (auto& [name, data] : events)
      if (name == "alert") out.push_back(data);
    return out;
  }
  std::vector<Note> notifications() {
    std::lock_guard lock(m);
    return notes;
  }
  // The records in "alerts.jsonl", once the background appends are done.
  std::vector<Json> logged() {
    al->waitForJobs();
    std::vector<Json> out;
    readLines(dir.file(kAlertLog), [&](std::string_view l) { out.push_back(Json::parse(l)); });
    return out;
  }
};

inline AlertRule upRule(std::string who, double v, std::string id = "") {
  AlertRule r;
  r.Who = std::move(who);
  r.C = "up";
  r.V = v;
  r.Grade = 2;
  r.ID = std::move(id);
  return r;
}

}  // namespace tw::test
