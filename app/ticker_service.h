#pragma once
// The one service object: it holds the stores, the windows and the bar state,
// and answers the pages' bound operations.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/shared_text.h"
#include "app/tasks.h"
#include "decks/deck_hooks.h"
#include "desktop/bar_lines.h"
#include "desktop/edge.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace tw {

// The stores of the other subsystems; each comes with its own part of the program.
class StudioStore;
class Brokers;
class NewsStore;
class Alerter;
class Feed;
struct Quote;
struct MarketRow;
struct LineInfo;
struct StudioLine;

// One extra bar window used when the bar spans several monitors. Span windows
// are never removed; those not in use are hidden, inactive and reused later.
struct SpanBar {
  std::string name;  // "bar-s" and its number, from 1
  Window* win = nullptr;
  std::unique_ptr<Edge> edge;
  bool active = false;  // in use by the current layout
};

class TickerService {
 public:
  explicit TickerService(Platform platform);
  ~TickerService();

  Platform plat;

  // The fields, in the order the program's description gives them.
  Shell* app = nullptr;
  std::shared_ptr<Store> st;
  std::shared_ptr<StudioStore> sd;
  std::shared_ptr<Brokers> br;
  std::shared_ptr<NewsStore> nw;
  std::shared_ptr<Alerter> al;
  Window* studioWin = nullptr;
  std::shared_ptr<Feed> fd;
  Window* bar = nullptr;
  Window* bar2 = nullptr;
  Edge edge2;
  std::atomic<bool> shown2{false};
  Window* card = nullptr;
  Window* settingsWin = nullptr;
  Edge edge;
  // spans, spanPos and flows change on the UI thread only; spanM guards them
  // for the readers on other threads. Nothing waits for the UI thread while
  // holding it.
  std::mutex spanM;
  std::vector<SpanBar> spans;
  std::atomic<bool> making{false};
  std::map<std::string, int> spanPos{{"bar", 0}};
  std::map<std::string, std::vector<double>> flows;
  SharedText shortcut;
  SharedText hideKey;
  SharedText cardSym;
  std::atomic<int64_t> cardAt{0};  // when the card was opened (monotonic clock, ns)
  std::atomic<bool> ignoring{false};
  std::atomic<bool> shown{false};
  std::atomic<bool> fsHidden{false};
  std::atomic<bool> revealed{false};
  std::atomic<bool> dragging{false};
  std::string miShow = "show", miPass = "pass", miTake = "take";  // tray item ids

  // Side effects of Set that belong to other parts of the program; each is
  // plugged in by its part and does nothing until then.
  std::function<void()> afterConsent;           // start the error report after consent
  std::function<void(std::string keep)> prune;  // prune the alert and change logs
  std::function<void()> applyNowFn;             // place and show the bars (UI thread)
  std::function<void(const std::string&)> sendError;  // the error reporter
  // Stand-ins for tests and tools: the lines of the layout (bar and style of
  // each) for the bar heights, instead of Layout; the card's quote of a bare
  // symbol (JSON of a Quote), instead of quoteOf.
  std::function<std::vector<BarLine>()> barLines;
  std::function<Json(const std::string& sym)> cardQuote;

  // ---- bound operations ----
  Settings SettingsOp();
  Settings Set(int64_t line, const std::string& key, const std::string& value);
  Settings CopyStyle(int64_t from, int64_t to);
  Settings ResetLine(int64_t line);

  // Queues applyNow on the UI thread and returns at once.
  void apply();
  // Places and shows the bars, updates the tray, sends "settings". Runs on the UI thread.
  void applyNow();
  // Start at sign-in on or off.
  void setAutostart(bool on);
  // Releases the reservations of both bars and every span window.
  void releaseAll();

  // ---- decks: the layout, the line quotes and the studio's operations ----
  // The other parts' operations that relayout reads and re-aims.
  DeckHooks deckHooks;
  // Recomputes the layout; when it changed, re-aims the streams and pollers,
  // tells the pages and places the bars again.
  void relayout();
  // A copy of the layout.
  std::vector<LineInfo> Layout();
  // The current quote of every key of every line, tagged with its line.
  std::vector<Quote> Quotes();
  // Without changes: as Quotes. With the changed quotes of the quote store:
  // only those, placed on every line that shows them.
  std::vector<Quote> quotesFor(const std::map<std::string, Quote>* changes);
  // The crypto quote of a bare symbol, else its stock quote, else its index quote.
  Quote quoteOf(const std::string& symbol);
  std::vector<MarketRow> StudioMarket();
  // Sends the changed line quotes as the "quotes" event every 250 ms.
  void pump(std::stop_token stop);
  std::string StudioLoad();
  void StudioSave(const std::string& document);
  void StudioPublish(std::vector<StudioLine> lines);
  // Asks where to save a deck package and writes it there; "" when cancelled.
  Result<std::string> SaveDeck(const std::string& name, const std::string& content);
  void CopyText(const std::string& text);

  // ---- links: the card's button and the trading program ----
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

  Tasks tasks;
};

}  // namespace tw
