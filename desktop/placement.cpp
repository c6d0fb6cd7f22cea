#include "desktop/placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "desktop/card.h"
#include "desktop/span_refs.h"
#include "desktop/visibility.h"

namespace tw {

namespace {

bool takesMouse(const Settings& s) { return s.Mouse == "take"; }

// The bar and style of every line of the current layout.
std::vector<BarLine> currentBarLines(Bars& bars) {
  return bars.deps.lines ? bars.deps.lines() : std::vector<BarLine>{};
}

}  // namespace

std::vector<SpanRef> spanRefs(Bars& bars) {
  std::lock_guard lock(bars.spanM);
  std::vector<SpanRef> out;
  out.reserve(bars.spans.size());
  for (auto& sp : bars.spans) out.push_back({sp.name, sp.win, sp.edge.get(), sp.active});
  return out;
}

bool barsShouldShow(Bars& bars, const Settings& s) {
  return !bars.fsHidden && (s.AutoHide != "on" || bars.revealed || !bars.cardSym.get().empty() || bars.dragging);
}

void applyNow(Bars& bars) {
  Settings s = bars.settings();
  if (bars.edge.hwnd == 0 && bars.bar) bars.edge.hwnd = bars.bar->handle();
  if (bars.edge2.hwnd == 0 && bars.bar2) bars.edge2.hwnd = bars.bar2->handle();
  bars.edge.target = s.Monitor;
  layoutSpans(bars, s);
  bars.edge2.target = bars.edge.target.load();  // the second bar shares the first bar's monitor

  if (s.Hidden) {
    bars.edge.release();
    bars.edge2.release();
    if (bars.bar) bars.bar->hide();
    if (bars.bar2) bars.bar2->hide();
    bars.shown2 = false;
    for (auto& sp : spanRefs(bars)) {
      sp.edge->release();
      sp.win->hide();
    }
    bars.shown = false;
  } else {
    placeAll(bars, s);
    showBar(bars, barsShouldShow(bars, s));
  }

  // Outside its tool zone a pass-through bar lets the mouse reach the windows below.
  if (takesMouse(s))
    setIgnore(bars, false);
  else
    setIgnore(bars, !bars.edge.inTools(toolZone, s.Handle == "left"));
  if (!takesMouse(s)) closeCard(bars);

  if (bars.deps.trayChecks) bars.deps.trayChecks(s);
  bars.deps.shell->emit("settings", toJson(s));
}

void placeAll(Bars& bars, const Settings& s) {
  // An auto-hiding bar never reserves its strip.
  const bool reserve = s.Space == "float" ? false : s.AutoHide != "on";
  const BarHeights h = barHeights(currentBarLines(bars), s);
  const bool pass = !takesMouse(s);

  // While a drag is under way the drag task alone moves the first bar; its
  // end queues the placement that docks it.
  if (!bars.dragging) bars.edge.place(s.Position, reserve, h.first, s.FreeY);

  if (h.second < 1) {
    bars.edge2.release();
    if (bars.bar2) bars.bar2->hide();
    bars.shown2 = false;
  } else {
    bars.edge2.place(s.Position == "bottom" ? "top" : "bottom", reserve, h.second, 0);
    if (bars.bar2) {
      bars.bar2->setIgnoreMouse(pass);
      if (!bars.shown2 && bars.shown) bars.bar2->show();
    }
    bars.shown2 = true;
  }

  for (auto& sp : spanRefs(bars)) {
    if (!sp.active) continue;
    if (sp.edge->hwnd == 0) sp.edge->hwnd = sp.win->handle();
    sp.edge->place(s.Position, reserve, h.first, s.FreeY);
    sp.win->setIgnoreMouse(pass);  // span windows have no tool zone
  }
}

void releaseAll(Bars& bars) {
  auto release = [&bars] {
    bars.edge.release();
    bars.edge2.release();
    std::lock_guard lock(bars.spanM);  // on the UI thread, where nothing waits for it
    for (auto& span : bars.spans)
      if (span.edge) span.edge->release();
  };
  // The edges belong to the UI thread.
  if (bars.deps.shell)
    bars.deps.shell->runOnUi(release);
  else
    release();
}

void showBar(Bars& bars, bool visible) {
  auto spans = spanRefs(bars);
  if (visible) {
    if (bars.bar) bars.bar->show();
    for (auto& sp : spans)
      if (sp.active) sp.win->show();
    // Windows coming back are placed again: the screens may have changed meanwhile.
    if (!bars.shown) placeAll(bars, bars.settings());
    if (bars.shown2 && bars.bar2) bars.bar2->show();
  } else {
    if (bars.bar) bars.bar->hide();
    if (bars.bar2) bars.bar2->hide();
    for (auto& sp : spans) sp.win->hide();  // the reservations stay
  }
  bars.shown = visible;
}

void setIgnore(Bars& bars, bool ignore) {
  if (bars.ignoring == ignore) return;
  // The flag and the window change together on the UI thread, so a poll and
  // applyNow racing with opposite answers cannot leave them apart.
  bars.deps.shell->runOnUi([&bars, ignore] {
    if (bars.ignoring.exchange(ignore) == ignore || !bars.bar) return;
    if (ignore) {
      // The tool zone at the handle's end of the first bar.
      const Rect r = bars.edge.last();
      const double s = bars.edge.scale();
      const int32_t w = static_cast<int32_t>(r.width() / s + 0.5), h = static_cast<int32_t>(r.height() / s + 0.5);
      const bool left = bars.settings().Handle == "left";
      bars.bar->keepMouseOver(left ? Rect{0, 0, toolZone, h} : Rect{w - toolZone, 0, w, h});
    }
    bars.bar->setIgnoreMouse(ignore);
  });
}

void layoutSpans(Bars& bars, const Settings& s) {
  Clock& clock = *bars.deps.clock;
  if (bars.making) {
    // A span window is being made (its creation may run a nested loop): decide later.
    bars.deps.tasks->after(clock, Millis{500}, [&bars] { bars.apply(); });
    return;
  }

  struct Mon {
    int64_t idx;
    int32_t left;
  };
  std::vector<Mon> mons;
  {
    auto all = bars.edge.screens();
    for (size_t i = 0; i < all.size(); ++i) mons.push_back({static_cast<int64_t>(i + 1), all[i].monitor.L});
  }
  std::stable_sort(mons.begin(), mons.end(), [](const Mon& a, const Mon& b) { return a.left < b.left; });
  const int n = static_cast<int>(mons.size());
  const int needed = s.Span == "join" && n > 1 ? n - 1 : 0;

  // The span windows beyond those needed: released, hidden, inactive.
  std::vector<SpanRef> unused;
  {
    std::lock_guard lock(bars.spanM);
    for (size_t j = needed; j < bars.spans.size(); ++j) {
      auto& sp = bars.spans[j];
      sp.active = false;
      unused.push_back({sp.name, sp.win, sp.edge.get(), false});
    }
  }
  for (auto& sp : unused) {
    sp.edge->release();
    sp.win->hide();
  }

  std::map<std::string, int> fresh;
  if (needed > 0) {
    // The tool buttons sit at the outer end of the joined line.
    const int barPos = s.Handle == "left" ? 0 : n - 1;
    bars.edge.target = mons[barPos].idx;
    fresh["bar"] = barPos;
    size_t j = 0;
    for (int pos = 0; pos < n; ++pos) {
      if (pos == barPos) continue;
      bool exists;
      {
        std::lock_guard lock(bars.spanM);
        exists = j < bars.spans.size();
      }
      if (!exists) {
        WindowOptions o = bars.deps.spanWindow;
        o.name = fmt::format("bar-s{}", j + 1);
        o.hidden = false;
        bars.making = true;
        Window* w = bars.deps.shell->createWindow(o);
        bars.making = false;
        if (!w) break;
        SpanBar sp;
        sp.name = o.name;
        sp.win = w;
        sp.edge = std::make_unique<Edge>(bars.deps.os);
        {
          std::lock_guard lock(bars.spanM);
          bars.spans.push_back(std::move(sp));
        }
        // The new window's page needs a moment before it can be placed well.
        bars.deps.tasks->after(clock, Millis{800}, [&bars] { bars.apply(); });
      }
      std::lock_guard lock(bars.spanM);
      auto& sp = bars.spans[j];
      sp.edge->target = mons[pos].idx;
      sp.active = true;
      fresh[sp.name] = pos;
      ++j;
    }
  } else {
    fresh["bar"] = 0;
  }
  {
    std::lock_guard lock(bars.spanM);
    bars.spanPos = std::move(fresh);
  }
  closeStrays(bars);
}

void closeStrays(Bars& bars) {
  std::set<Window*> ours;
  for (auto& sp : spanRefs(bars)) ours.insert(sp.win);
  for (Window* w : bars.deps.shell->windows()) {
    if (w->name().rfind("bar-", 0) != 0 || ours.count(w)) continue;
    w->hide();
    w->close();
  }
}

std::vector<int64_t> spanInfo(Bars& bars, const std::string& name) {
  if (name == "bar2") return {0, 1};
  std::lock_guard lock(bars.spanM);
  int64_t count = 1;
  for (auto& sp : bars.spans) count += sp.active ? 1 : 0;
  auto it = bars.spanPos.find(name);
  return {it == bars.spanPos.end() ? 0 : it->second, count};
}

void reportFlow(Bars& bars, const std::string& name, const std::vector<double>& numbers) {
  Json entries = Json::array();
  {
    std::lock_guard lock(bars.spanM);
    // "bar2" is never part of a span, but reports too.
    auto known = [&](const std::string& window) { return window == "bar2" || bars.spanPos.count(window) > 0; };
    std::erase_if(bars.flows, [&](const auto& entry) { return !known(entry.first); });
    if (known(name)) bars.flows[name] = numbers;
    int count = 1;
    for (auto& sp : bars.spans) count += sp.active ? 1 : 0;
    std::vector<std::vector<double>> byPos(count);
    for (auto& [window, nums] : bars.flows) {
      auto it = bars.spanPos.find(window);
      if (it != bars.spanPos.end() && it->second >= 0 && it->second < count) byPos[it->second] = nums;
    }
    for (auto& nums : byPos) entries.push_back(nums);
  }
  bars.deps.shell->emit("flows", entries);
}

std::vector<std::string> monitorLabels(Bars& bars) {
  std::vector<std::string> out;
  int i = 0;
  for (auto& m : bars.edge.screens()) {
    std::string label = fmt::format("{} · {} × {}", ++i, m.monitor.width(), m.monitor.height());
    if (m.primary) label += " · main";
    out.push_back(std::move(label));
  }
  return out;
}

void watchScreens(Bars& bars, std::stop_token stop) {
  Clock& clock = *bars.deps.clock;
  Rect seenMonitor, seenWork;
  double seenScale = 0;
  while (clock.sleepFor(Millis{3000}, stop)) {
    if (bars.settings().Hidden) continue;
    MonitorInfo m = bars.edge.screen();
    double scale = bars.edge.scale();
    if (m.monitor == seenMonitor && m.work == seenWork && scale == seenScale) continue;
    // The first look only remembers.
    if (!(seenMonitor == Rect{})) bars.apply();
    seenMonitor = m.monitor;
    seenWork = m.work;
    seenScale = scale;
  }
}

}  // namespace tw
