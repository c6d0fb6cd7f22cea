#include "app/alert_wiring.h"

#include <optional>

#include "app/history_wiring.h"
#include "app/ticker_service.h"
#include "decks/studio_store.h"
#include "market/feed.h"

namespace tw {

std::shared_ptr<Alerter> makeAlerter(const std::string& dataDir, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<Shell> shell) {
  Notify note = [shell](const std::string& id, const std::string& title, const std::string& body) {
    return shell->notify(id, title, body);
  };
  return newAlerter(dataDir, std::move(clock), std::move(note));
}

void wireAlerts(TickerService& svc) {
  std::shared_ptr<Alerter> al = svc.alerter;
  if (!al) return;
  AlertHost host;
  // What the evaluation reads of the published lines (those with alerts:
  // slot, name, market, alerts) is copied once per publish that changed the
  // lines, not once a second; the deck store's lines change only by publishing.
  struct LinesCopy {
    std::optional<uint64_t> publishCount;  // guarded by the deck store's lock
    std::shared_ptr<const std::vector<StudioLine>> lines;
  };
  host.decks = [sd = svc.studioStore, copy = std::make_shared<LinesCopy>()] {
    AlertDecks out;
    std::lock_guard lock(sd->mu);
    if (copy->publishCount != sd->publishCount || !copy->lines) {
      auto lines = std::make_shared<std::vector<StudioLine>>();
      for (const StudioLine& line : sd->published) {
        if (line.Alerts.empty()) continue;
        StudioLine& l = lines->emplace_back();
        l.Line = line.Line;
        l.Name = line.Name;
        l.Mk = line.Mk;
        l.Alerts = line.Alerts;
      }
      copy->lines = std::move(lines);
      copy->publishCount = sd->publishCount;
    }
    out.lines = copy->lines;
    out.layout = sd->current;
    return out;
  };
  host.quote = [fd = svc.feed](const std::string& key) { return fd ? fd->quote(key) : Quote{}; };
  host.quoteOf = [svc = &svc](const std::string& sym) { return svc->decks.quoteOf(sym); };
  host.past = [svc = &svc](const std::string& keyOrSym) { return pastPricesOf(*svc, keyOrSym); };
  host.prefs = [st = svc.settingsStore] {
    Settings s = st->get();
    return AlertPrefs{s.Grade1, s.Grade2, s.Grade3, s.Quiet, s.Keep};
  };
  Shell* shell = svc.app;
  host.emit = [shell](const std::string& event, const Json& data) {
    if (shell) shell->emit(event, data);
  };
  host.openFolder = [shell](const std::string& folder) -> Result<void> {
    if (!shell) return fail("no desktop shell");
    return shell->openFolder(folder);
  };
  al->connect(std::move(host));

  svc.decks.hooks.deckChange = [al](const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                                  const std::vector<StudioLine>& lines) { al->logChanges(before, after, lines); };
  svc.prune = [al](std::string keep) { al->prune(keep); };
}

}  // namespace tw
