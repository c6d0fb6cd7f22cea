// Every bound operation of the service, by the name the pages call it.
#include <limits>

#include "alerts/bind.h"
#include "app/page_state.h"
#include "app/settings_store.h"
#include "app/startup.h"
#include "app/ticker_service.h"
#include "broker/bind.h"
#include "channels/bind.h"
#include "desktop/placement.h"
#include "market/exchange_ops.h"
#include "market/feed.h"
#include "news/headline.h"
#include "platform/platform_words.h"

namespace tw {

void TickerService::bind(Registry& r) {
  // Settings
  r.bindFn("Settings", [this]() { return toJson(SettingsOp()); });
  r.bindFn("Set", [this](int64_t line, std::string key, std::string value) -> Result<Json> {
    // Checked here for the page to hear why; applySetting checks again under the store's lock.
    if (auto sized = checkSettingSize(settingsStore->get(), key, value); !sized) return fail("Set: " + sized.error());
    return Json(toJson(Set(line, key, value)));
  });
  r.bindFn("CopyStyle", [this](int64_t from, int64_t to) { return toJson(CopyStyle(from, to)); });
  r.bindFn("ResetLine", [this](int64_t line) { return toJson(ResetLine(line)); });

  // Tray, shortcuts and start with the system. Never a packaged program
  // here: no store package, no start-up task.
  r.bindFn("Shortcut", [this]() { return shortcut.get(); });
  r.bindFn("HideKey", [this]() { return hideKey.get(); });
  r.bindFn("OpenSettings", [this]() { openSettings(*this); });
  r.bindFn("OpenStudio", [this]() { openStudio(*this); });
  r.bindFn("IsStore", []() { return false; });
  r.bindFn("StoreStartup", []() { return std::string(); });
  r.bindFn("OpenStartupSettings", []() {});

  // Bar windows and card
  r.bindFn("Monitors", [this]() { return Monitors(); });
  r.bindFn("SpanInfo", [this](std::string name) { return SpanInfo(name); });
  r.bindFn("ReportFlow", [this](std::string name, std::vector<double> numbers) -> Result<void> {
    if (numbers.size() > kMaxFlowNumbers) return fail("ReportFlow: argument 2 has the wrong type");
    ReportFlow(name, std::move(numbers));
    return {};
  });
  r.bindFn("StartDrag", [this]() { StartDrag(); });
  r.bindFn("OpenCard", [this](std::string name, std::string sym, double x) -> Result<void> {
    // A position on a screen; anything outside int is no position (and no defined conversion).
    if (!(x >= std::numeric_limits<int>::min() && x <= std::numeric_limits<int>::max()))
      return fail("OpenCard: argument 3 has the wrong type");
    OpenCard(name, sym, static_cast<int>(x));
    return {};
  });
  r.bindFn("CloseCard", [this]() { CloseCard(); });
  r.bindFn("Quote", [this](std::string sym) { return CardQuote(sym); });
  r.bindFn("History", [this](std::string sym, std::string span) { return History(sym, span); });

  // Links
  r.bindFn("LinkTargets", [this]() { return LinkTargets(); });
  r.bindFn("LinkLabel", [this](std::string sym) { return LinkLabel(sym); });
  r.bindFn("OpenLink", [this](std::string sym) { OpenLink(sym); });
  r.bindWaiting("PickHTS", [this]() { return toJson(PickHTS()); });

  r.bindFn("AppVersion", [this]() { return AppVersion(); });
  // The system's own words for the pages (start at sign-in, the key store).
  r.bindFn("PlatformWords", []() { return toJson(platformWords()); });

  // Where the user left the settings and studio pages, for when they load again.
  bindPageState(r);

  // Alerts
  bindAlerts(r, [this] { return alerter.get(); });
  bindChannels(r, [this] { return channels.get(); });

  // Exchanges
  bindExchangeOps(r, [this] { return feed.get(); });

  // Broker and stocks
  bindBrokerOps(r, [this] { return brokers.get(); }, [this] { return feed.get(); });

  // Decks
  r.bindFn("Layout", [this]() { return layoutJson(Layout()); });
  r.bindFn("Quotes", [this]() {
    Json out = Json::array();
    for (const auto& q : Quotes()) out.push_back(q);
    return out;
  });
  r.bindFn("StudioMarket", [this]() {
    Json out = Json::array();
    for (const auto& row : StudioMarket()) out.push_back(row);
    return out;
  });
  r.bindFn("StudioLoad", [this]() { return StudioLoad(); });
  r.bindFn("StudioSave", [this](std::string document) { return StudioSave(document); });
  r.bindFn("StudioPublish", [this](Json lines) -> Result<void> {
    // The file reader takes "null" for no lines; a call must name them.
    if (!lines.is_array()) return fail("StudioPublish: argument 1 has the wrong type");
    auto parsed = linesFromJson(lines);
    if (!parsed) return fail(parsed.error());
    return StudioPublish(std::move(parsed.value()));
  });
  r.bindWaiting("SaveDeck", [this](std::string name, std::string content) { return SaveDeck(name, content); });
  r.bindFn("CopyText", [this](std::string text) { CopyText(text); });

  // News
  r.bindFn("StudioNews", [this]() {
    Json out = Json::array();
    for (const auto& heads : StudioNews()) out.push_back(heads);
    return out;
  });
  r.bindFn("OpenNews", [this](std::string id) { OpenNews(id); });
}

}  // namespace tw
