#pragma once
// A service on the fake platform with a real quote store (never started) and
// deck store, whose relayout effects are recorded in the order they happen.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/globals.h"
#include "app/settings_store.h"
#include "app/ticker_service.h"
#include "deck_builders.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw::test {

struct RecordingService {
  TempDir dir;
  FakePlatform fake;
  std::unique_ptr<TickerService> svc;

  std::mutex m;
  std::vector<std::string> effects;  // "deckChange", "watch", "watchStocks", "watchEx", in call order
  std::vector<std::vector<std::string>> watched, watchedEx;
  std::vector<std::vector<StockSym>> watchedStocks;
  std::vector<std::vector<NewsFeed>> followed;
  std::vector<std::pair<std::vector<LineInfo>, std::vector<LineInfo>>> changes;
  std::atomic<int> applied{0}, relayouts{0};

  // What the inputs report.
  std::vector<MarketRow> rows;
  bool broker = false;
  std::map<std::string, std::vector<std::string>> headlines;  // feed name → "n:" keys

  RecordingService() : RecordingService(std::string()) {}
  // With the deck store under deckConfig instead of the service's own folder.
  explicit RecordingService(const std::string& deckConfig) {
    indexesOn = false;  // as the program runs
    svc = std::make_unique<TickerService>(
        fake.platform(dir.str()), Stores{newStore(dir.str()), newFeed({}, fake.clock, {}),
                                         newStudioStore(deckConfig.empty() ? dir.str() : deckConfig)});
    svc->applyNowFn = [this] { ++applied; };
    DeckHooks& h = svc->decks.hooks;
    h.marketRows = [this] {
      ++relayouts;
      std::lock_guard lock(m);
      return rows;
    };
    h.brokerConnected = [this] {
      std::lock_guard lock(m);
      return broker;
    };
    h.newsFollow = [this](const std::vector<NewsFeed>& feeds) {
      std::lock_guard lock(m);
      followed.push_back(feeds);
    };
    h.newsPick = [this](const std::vector<NewsFeed>& feeds, const std::string&) {
      std::lock_guard lock(m);
      std::vector<std::string> keys;
      for (const auto& f : feeds)
        for (const auto& k : headlines[f.Name]) keys.push_back(k);
      return keys;
    };
    h.deckChange = [this](const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                          const std::vector<StudioLine>&) {
      std::lock_guard lock(m);
      effects.push_back("deckChange");
      changes.emplace_back(before, after);
    };
    h.watch = [this](const std::vector<std::string>& coins) {
      std::lock_guard lock(m);
      effects.push_back("watch");
      watched.push_back(coins);
    };
    h.watchStocks = [this](const std::vector<StockSym>& stocks) {
      std::lock_guard lock(m);
      effects.push_back("watchStocks");
      watchedStocks.push_back(stocks);
    };
    h.watchEx = [this](const std::vector<std::string>& keys) {
      std::lock_guard lock(m);
      effects.push_back("watchEx");
      watchedEx.push_back(keys);
    };
  }

  ~RecordingService() {
    fake.shell->drain();
    svc.reset();
  }

  // Publishes lines as the studio does.
  void publish(std::vector<StudioLine> lines) { svc->StudioPublish(std::move(lines)); }

  std::vector<std::string> takeEffects() {
    fake.shell->drain();
    std::lock_guard lock(m);
    return std::exchange(effects, {});
  }
  int layoutEvents() { return static_cast<int>(fake.shell->eventsNamed("layout").size()); }
};

}  // namespace tw::test
