#include "app/ticker_service.h"

#include "app/startup.h"
#include "broker/brokers.h"
#include "desktop/placement.h"
#include "market/feed.h"

namespace tw {

TickerService::TickerService(Platform platform, Stores stores)
    : plat(std::move(platform)),
      app(plat.shell.get()),
      settingsStore(std::move(stores.settings)),
      feed(std::move(stores.feed)),
      studioStore(std::move(stores.studio)),
      alerter(std::move(stores.alerter)),
      newsStore(std::move(stores.news)),
      brokers(std::move(stores.brokers)),
      bars(BarsDeps{
          .shell = app,
          .os = plat.os.get(),
          .clock = plat.clock.get(),
          .settings = settingsStore.get(),
          .tasks = &tasks,
          .apply = [this] { apply(); },
          .lines =
              [this] {
                if (barLines) return barLines();
                std::vector<BarLine> out;
                if (!studioStore) return out;
                for (const LineInfo& l : Layout()) out.push_back(BarLine{l.Bar, l.Sty});
                return out;
              },
          .trayChecks =
              [this](const Settings& s) {
                const bool take = s.Mouse == "take";
                app->setTrayChecked(miShow, !s.Hidden);
                app->setTrayChecked(miPass, !take);
                app->setTrayChecked(miTake, take);
              },
          .spanWindow = windowTable().front(),
      }),
      decks(DecksDeps{
          .studio = studioStore.get(),
          .feed = feed.get(),
          .shell = app,
          .clock = plat.clock.get(),
          .apply = [this] { apply(); },
      }) {
  if (brokers) {
    decks.hooks.brokerConnected = [br = brokers.get()] { return br->connected(); };
    brokers->onChange = [this] { relayout(); };
  }
}

TickerService::~TickerService() {
  tasks.stopAll();
  // The quote store's workers call back into the service: stop them while it is whole.
  if (feed) feed->stop();
}

Settings TickerService::SettingsOp() { return settingsStore->get(); }

Settings TickerService::Set(int64_t line, const std::string& key, const std::string& value) {
  Settings s = settingsStore->update([&](Settings& rec) { applySetting(rec, line, key, value); });
  // These follow the key and the line number alone, also when the value was refused.
  if (line == 0) {
    if (key == "monitor" || key == "autoHide" || key == "span" || key == "handle") {
      releaseAll();
    } else if ((key == "errors" && value == "on") || key == "reportsAsked") {
      // The previous run's crash goes out once the user has agreed, and
      // only then.
      if (afterConsent && s.ReportsAsked && s.Errors == "on")
        tasks.spawn([fn = afterConsent](std::stop_token) { fn(); });
    } else if (key == "keep") {
      if (prune) tasks.spawn([fn = prune, keep = s.Keep](std::stop_token) { fn(keep); });
    } else if (key == "autostart") {
      setAutostart(s.Autostart);
    }
  }
  apply();
  return s;
}

Settings TickerService::CopyStyle(int64_t from, int64_t to) {
  if (from < 1 || from > 6 || to < 1 || to > 6 || from == to) return settingsStore->get();
  Settings s = settingsStore->update([&](Settings& rec) { rec.Lines[to - 1] = rec.Lines[from - 1]; });
  apply();
  return s;
}

Settings TickerService::ResetLine(int64_t line) {
  if (line < 1 || line > 6) return settingsStore->get();
  Settings s = settingsStore->update([&](Settings& rec) { rec.Lines[line - 1] = defaultStyle(); });
  apply();
  return s;
}

void TickerService::apply() {
  if (app) app->queue([this] { applyNow(); });
}

void TickerService::applyNow() {
  if (applyNowFn) {
    applyNowFn();
    return;
  }
  tw::applyNow(bars);
}

void TickerService::relayout() { decks.relayout(); }

void TickerService::setAutostart(bool on) {
  // Never a packaged program here: ask the shell's autostart facility.
  if (app) (void)app->setAutostart(on);
}

void TickerService::releaseAll() { tw::releaseAll(bars); }

}  // namespace tw
