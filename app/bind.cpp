// Every bound operation of the service, by the name the pages call it.
#include "alerts/bind.h"
#include "app/startup.h"
#include "app/ticker_service.h"
#include "broker/bind.h"
#include "channels/bind.h"
#include "market/exchange_ops.h"
#include "market/feed.h"
#include "news/headline.h"

namespace tw {

void TickerService::bind(Registry& r) {
  // Settings
  r.bindFn("Settings", [this]() { return toJson(SettingsOp()); });
  r.bindFn("Set", [this](int64_t line, std::string key, std::string value) {
    return toJson(Set(line, key, value));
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
  r.bindFn("ReportFlow", [this](std::string name, std::vector<double> numbers) {
    ReportFlow(name, std::move(numbers));
  });
  r.bindFn("StartDrag", [this]() { StartDrag(); });
  r.bindFn("OpenCard", [this](std::string name, std::string sym, double x) {
    OpenCard(name, sym, static_cast<int>(x));
  });
  r.bindFn("CloseCard", [this]() { CloseCard(); });
  r.bindFn("Quote", [this](std::string sym) { return CardQuote(sym); });
  r.bindFn("History", [this](std::string sym, std::string span) { return History(sym, span); });

  // Links
  r.bindFn("LinkTargets", [this]() { return LinkTargets(); });
  r.bindFn("LinkLabel", [this](std::string sym) { return LinkLabel(sym); });
  r.bindFn("OpenLink", [this](std::string sym) { OpenLink(sym); });
  r.bindFn("PickHTS", [this]() { return toJson(PickHTS()); });

  r.bindFn("AppVersion", [this]() { return AppVersion(); });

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
  r.bindFn("StudioSave", [this](std::string document) { StudioSave(document); });
  r.bindFn("StudioPublish", [this](Json lines) -> Result<void> {
    auto parsed = linesFromJson(lines);
    if (!parsed) return fail(parsed.error());
    StudioPublish(std::move(parsed.value()));
    return {};
  });
  r.bindFn("SaveDeck", [this](std::string name, std::string content) { return SaveDeck(name, content); });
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
