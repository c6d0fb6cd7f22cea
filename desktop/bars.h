#pragma once
// The bar windows and their state: the first and second bar with their
// docking state, the span windows of a bar joined across monitors, the symbol
// card, and the flags that the UI thread and the watcher tasks share. The
// functions of placement.h, visibility.h and card.h work on it.
//
// What the bars need from the rest of the program comes in through BarsDeps;
// the bars never reach into the program's service object.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/shared_text.h"
#include "base/tasks.h"
#include "desktop/bar_lines.h"
#include "desktop/edge.h"
#include "platform/clock.h"
#include "platform/desktop_os.h"
#include "platform/shell.h"

namespace tw {

// One extra bar window used when the bar spans several monitors. Span windows
// are never removed; those not in use are hidden, inactive and reused later.
struct SpanBar {
  std::string name;  // "bar-s" and its number, from 1
  Window* win = nullptr;
  std::unique_ptr<Edge> edge;
  bool active = false;  // in use by the current layout
};

struct BarsDeps {
  Shell* shell = nullptr;           // windows, events, the UI thread, the tray
  DesktopOS* os = nullptr;          // monitors, reservations, cursor, foreground
  Clock* clock = nullptr;
  SettingsAccess* settings = nullptr;  // read everywhere; a drag writes the position
  Tasks* tasks = nullptr;           // runs the drag and the placement timers
  // Queues applyNow on the UI thread.
  std::function<void()> apply;
  // The bar and style of every line of the current layout.
  std::function<std::vector<BarLine>()> lines;
  // Called by applyNow with the settings it placed by: the tray's check marks.
  std::function<void(const Settings&)> trayChecks;
  // The options a span window is created with: those of the first bar.
  WindowOptions spanWindow;
};

class Bars {
 public:
  explicit Bars(BarsDeps deps) : deps(std::move(deps)), edge2(this->deps.os), edge(this->deps.os) {}
  Bars(const Bars&) = delete;
  Bars& operator=(const Bars&) = delete;

  const BarsDeps deps;

  Window* bar = nullptr;
  Window* bar2 = nullptr;
  Window* card = nullptr;
  Edge edge2;                       // docking state of the second bar
  std::atomic<bool> shown2{false};  // the second bar is in use and placed
  Edge edge;                        // docking state of the first bar
  // spans, spanPos and flows change on the UI thread only; spanM guards them
  // for the readers on other threads. Nothing waits for the UI thread while
  // holding it.
  std::mutex spanM;
  std::vector<SpanBar> spans;
  std::atomic<bool> making{false};  // a span window is being created
  std::map<std::string, int> spanPos{{"bar", 0}};
  std::map<std::string, std::vector<double>> flows;
  SharedText cardSym;               // the symbol whose card is open; "" when closed
  std::atomic<int64_t> cardAt{0};   // when the card was opened (monotonic clock, ns)
  std::atomic<bool> ignoring{false};  // the first bar lets the mouse through
  std::atomic<bool> shown{false};     // the bars are shown
  std::atomic<bool> fsHidden{false};  // stepped aside for a full-screen program
  std::atomic<bool> revealed{false};  // auto-hide: revealed
  std::atomic<bool> dragging{false};  // the user is dragging the first bar

  Settings settings() const { return deps.settings->get(); }
  void apply() const {
    if (deps.apply) deps.apply();
  }
};

}  // namespace tw
