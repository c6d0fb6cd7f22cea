#pragma once
// The one service object: it holds the stores and the subsystems' own objects
// (the bar windows, the decks), wires them to each other, and answers the
// pages' bound operations by calling into them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "base/shared_text.h"
#include "base/tasks.h"
#include "decks/decks.h"
#include "desktop/bars.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace tw {

class Alerter;
class Reporter;
class Channels;
class StudioStore;
class Feed;
class NewsStore;
struct NewsHeads;
class Brokers;
class HistoryWorker;

// The stores the service is made with; each is created once at start-up.
struct Stores {
  std::shared_ptr<Store> settings;       // required
  std::shared_ptr<Feed> feed;            // none: no quotes, no market rows
  std::shared_ptr<StudioStore> studio;   // required by the deck operations
  std::shared_ptr<Alerter> alerter;      // none: no alerts
  std::shared_ptr<NewsStore> news;       // none: no headlines
  std::shared_ptr<Brokers> brokers;      // none: no broker, no stocks
};

class TickerService {
 public:
  TickerService(Platform platform, Stores stores);
  ~TickerService();
  TickerService(const TickerService&) = delete;
  TickerService& operator=(const TickerService&) = delete;

  Platform plat;
  Shell* app = nullptr;  // the shell: windows, events, tray, clipboard, autostart

  const std::shared_ptr<Store> settingsStore;
  const std::shared_ptr<Feed> feed;
  const std::shared_ptr<StudioStore> studioStore;
  const std::shared_ptr<Alerter> alerter;
  const std::shared_ptr<NewsStore> newsStore;
  // The usage and error reports; made by start-up once the service exists.
  std::shared_ptr<Reporter> reporter;
  // The broker connection; its changes run relayout, and relayout asks it
  // whether stock decks may show.
  const std::shared_ptr<Brokers> brokers;
  // The delivery channels; made by wireChannels at start-up.
  std::shared_ptr<Channels> channels;
  // The price history of the wanted keys; made by wireHistory at start-up.
  std::shared_ptr<HistoryWorker> history;

  Window* settingsWin = nullptr;
  Window* studioWin = nullptr;
  SharedText shortcut;  // the registered mouse-mode combination; "" when none
  SharedText hideKey;   // the registered hide combination; "" when none
  std::string miShow = "show", miPass = "pass", miTake = "take";  // tray item ids

  // Side effects of Set that belong to other parts of the program; each is
  // plugged in by its part and does nothing until then.
  std::function<void()> afterConsent;           // start the error report after consent
  std::function<void(std::string keep)> prune;  // prune the alert and change logs
  std::function<void(const std::string&)> sendError;  // the error reporter
  // Stand-ins for tests and tools: placing and showing the bars instead of
  // the desktop's applyNow; the lines of the layout (bar and style of each)
  // for the bar heights, instead of Layout; the card's quote of a bare symbol
  // (JSON of a Quote), instead of quoteOf.
  std::function<void()> applyNowFn;
  std::function<std::vector<BarLine>()> barLines;
  std::function<Json(const std::string& sym)> cardQuote;

  // The task runner of the service's long-running tasks, timers and the drag.
  // Declared before the subsystems, which hold on to it.
  Tasks tasks;
  // The bar windows, the card and the bar state.
  Bars bars;
  // The layout, the line quotes and the studio's operations.
  Decks decks;

  // ---- bound operations ----
  // Settings
  Settings SettingsOp();
  Settings Set(int64_t line, const std::string& key, const std::string& value);
  Settings CopyStyle(int64_t from, int64_t to);
  Settings ResetLine(int64_t line);
  // Decks
  std::vector<LineInfo> Layout();
  std::vector<Quote> Quotes();
  std::vector<MarketRow> StudioMarket();
  Result<std::string> StudioLoad();
  Result<void> StudioSave(const std::string& document);
  Result<void> StudioPublish(std::vector<StudioLine> lines);
  Result<std::string> SaveDeck(const std::string& name, const std::string& content);
  void CopyText(const std::string& text);
  // Bar windows and card
  std::vector<std::string> Monitors();
  std::vector<int64_t> SpanInfo(const std::string& name);
  void ReportFlow(const std::string& name, std::vector<double> numbers);
  void StartDrag();
  void OpenCard(const std::string& name, const std::string& sym, int x);
  void CloseCard();
  Json CardQuote(const std::string& sym);  // bound as "Quote"
  // The card's chart: {points, high, low} of a symbol or key over "1d" or "1y".
  Result<Json> History(const std::string& symbolOrKey, const std::string& span);
  // News
  std::vector<NewsHeads> StudioNews();
  // Opens a clicked headline's article in the browser (http and https only).
  void OpenNews(const std::string& id);

  // Queues applyNow on the UI thread and returns at once.
  void apply();
  // Places and shows the bars, updates the tray, sends "settings". Runs on the UI thread.
  void applyNow();
  // Recomputes the layout and, when it changed, re-aims everything that follows it.
  void relayout();
  // Start at sign-in on or off.
  void setAutostart(bool on);
  // Releases the reservations of both bars and every span window.
  void releaseAll();

  // The version and build date as the pages show them.
  std::string AppVersion();

  // Links: the card's button and the trading program
  // Kind → list of [target, label].
  Json LinkTargets();
  // The card button's text for a symbol; "" for no button.
  std::string LinkLabel(const std::string& symbol);
  // Follows the symbol's link, or hands the symbol to the trading program.
  void OpenLink(const std::string& symbol);
  // Lets the user choose the trading program; sends and returns the settings.
  Settings PickHTS();

  // Binds every bound operation into the registry.
  void bind(Registry& registry);
};

}  // namespace tw
