#include "app/ticker_service.h"

#include "app/log.h"
#include "app/startup.h"
#include "decks/bind.h"
#include "decks/line_info.h"
#include "desktop/placement.h"
#include "market/exchange_ops.h"
#include "market/feed.h"
#include "market/quote.h"

namespace tw {

TickerService::TickerService(Platform platform)
    : plat(std::move(platform)), app(plat.shell.get()), edge2(plat.os.get()), edge(plat.os.get()) {}

TickerService::~TickerService() {
  tasks.stopAll();
  // The quote store's workers call back into the service: stop them while it is whole.
  if (fd) fd->tasks.stopAll();
}

Settings TickerService::SettingsOp() { return st->get(); }

Settings TickerService::Set(int64_t line, const std::string& key, const std::string& value) {
  Settings s = st->update([&](Settings& rec) { applySetting(rec, line, key, value); });
  // These follow the key and the line number alone, also when the value was refused.
  if (line == 0) {
    if (key == "monitor" || key == "autoHide" || key == "span" || key == "handle") {
      releaseAll();
    } else if (key == "errors" && value == "on") {
      if (afterConsent) tasks.spawn([fn = afterConsent](std::stop_token) { fn(); });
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
  if (from < 1 || from > 6 || to < 1 || to > 6 || from == to) return st->get();
  Settings s = st->update([&](Settings& rec) { rec.Lines[to - 1] = rec.Lines[from - 1]; });
  apply();
  return s;
}

Settings TickerService::ResetLine(int64_t line) {
  if (line < 1 || line > 6) return st->get();
  Settings s = st->update([&](Settings& rec) { rec.Lines[line - 1] = defaultStyle(); });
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
  tw::applyNow(*this);
}

void TickerService::setAutostart(bool on) {
  // Never a packaged program here: ask the shell's autostart facility.
  if (app) (void)app->setAutostart(on);
}

void TickerService::releaseAll() {
  auto release = [this] {
    edge.release();
    edge2.release();
    std::lock_guard lock(spanM);  // on the UI thread, where nothing waits for it
    for (auto& span : spans)
      if (span.edge) span.edge->release();
  };
  // The edges belong to the UI thread.
  if (app)
    app->runOnUi(release);
  else
    release();
}

void TickerService::bind(Registry& r) {
  bindExchangeOps(r, [this] { return fd.get(); });
  r.bindFn("Settings", [this]() { return toJson(SettingsOp()); });
  r.bindFn("Set", [this](int64_t line, std::string key, std::string value) {
    return toJson(Set(line, key, value));
  });
  r.bindFn("CopyStyle", [this](int64_t from, int64_t to) { return toJson(CopyStyle(from, to)); });
  r.bindFn("ResetLine", [this](int64_t line) { return toJson(ResetLine(line)); });
  r.bindFn("Shortcut", [this]() { return shortcut.get(); });
  r.bindFn("HideKey", [this]() { return hideKey.get(); });
  r.bindFn("OpenSettings", [this]() { openSettings(*this); });
  r.bindFn("OpenStudio", [this]() { openStudio(*this); });
  // Never a packaged program here: no store package, no start-up task.
  r.bindFn("IsStore", []() { return false; });
  r.bindFn("StoreStartup", []() { return std::string(); });
  r.bindFn("OpenStartupSettings", []() {});
  r.bindFn("LinkTargets", [this]() { return LinkTargets(); });
  r.bindFn("LinkLabel", [this](std::string sym) { return LinkLabel(sym); });
  r.bindFn("OpenLink", [this](std::string sym) { OpenLink(sym); });
  r.bindFn("PickHTS", [this]() { return toJson(PickHTS()); });
  bindDecks(*this, r);
  bindDesktop(*this, r);
  // Placement reads the layout's bars and styles; the card reads quoteOf.
  barLines = [this] {
    std::vector<BarLine> out;
    for (const LineInfo& l : Layout()) out.push_back(BarLine{l.Bar, l.Sty});
    return out;
  };
  cardQuote = [this](const std::string& sym) { return Json(quoteOf(sym)); };
}

}  // namespace tw
