#include "desktop/placement.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "app/startup.h"
#include "app/ticker_service.h"
#include "desktop/card.h"
#include "desktop/span_refs.h"
#include "desktop/visibility.h"

namespace tw {

namespace {

bool takesMouse(const Settings& s) { return s.Mouse == "take"; }

}  // namespace

std::vector<SpanRef> spanRefs(TickerService& svc) {
  std::lock_guard lock(svc.spanM);
  std::vector<SpanRef> out;
  out.reserve(svc.spans.size());
  for (auto& sp : svc.spans) out.push_back({sp.name, sp.win, sp.edge.get(), sp.active});
  return out;
}

bool barsShouldShow(TickerService& svc, const Settings& s) {
  return !svc.fsHidden && (s.AutoHide != "on" || svc.revealed || !svc.cardSym.get().empty() || svc.dragging);
}

void applyNow(TickerService& svc) {
  Settings s = svc.st->get();
  if (svc.edge.hwnd == 0 && svc.bar) svc.edge.hwnd = svc.bar->handle();
  if (svc.edge2.hwnd == 0 && svc.bar2) svc.edge2.hwnd = svc.bar2->handle();
  svc.edge.target = s.Monitor;
  layoutSpans(svc, s);
  svc.edge2.target = svc.edge.target.load();  // the second bar shares the first bar's monitor

  if (s.Hidden) {
    svc.edge.release();
    svc.edge2.release();
    if (svc.bar) svc.bar->hide();
    if (svc.bar2) svc.bar2->hide();
    svc.shown2 = false;
    for (auto& sp : spanRefs(svc)) {
      sp.edge->release();
      sp.win->hide();
    }
    svc.shown = false;
  } else {
    placeAll(svc, s);
    showBar(svc, barsShouldShow(svc, s));
  }

  // Outside its tool zone a pass-through bar lets the mouse reach the windows below.
  if (takesMouse(s))
    setIgnore(svc, false);
  else
    setIgnore(svc, !svc.edge.inTools(58, s.Handle == "left"));
  if (!takesMouse(s)) closeCard(svc);

  svc.app->setTrayChecked(svc.miShow, !s.Hidden);
  svc.app->setTrayChecked(svc.miPass, !takesMouse(s));
  svc.app->setTrayChecked(svc.miTake, takesMouse(s));
  svc.app->emit("settings", toJson(s));
}

void placeAll(TickerService& svc, const Settings& s) {
  // An auto-hiding bar never reserves its strip.
  const bool reserve = s.Space == "float" ? false : s.AutoHide != "on";
  const BarHeights h = barHeights(svc.barLines ? svc.barLines() : std::vector<BarLine>{}, s);
  const bool pass = !takesMouse(s);

  // While a drag is under way the drag task alone moves the first bar; its
  // end queues the placement that docks it.
  if (!svc.dragging) svc.edge.place(s.Position, reserve, h.first, s.FreeY);

  if (h.second < 1) {
    svc.edge2.release();
    if (svc.bar2) svc.bar2->hide();
    svc.shown2 = false;
  } else {
    svc.edge2.place(s.Position == "bottom" ? "top" : "bottom", reserve, h.second, 0);
    if (svc.bar2) {
      svc.bar2->setIgnoreMouse(pass);
      if (!svc.shown2 && svc.shown) svc.bar2->show();
    }
    svc.shown2 = true;
  }

  for (auto& sp : spanRefs(svc)) {
    if (!sp.active) continue;
    if (sp.edge->hwnd == 0) sp.edge->hwnd = sp.win->handle();
    sp.edge->place(s.Position, reserve, h.first, s.FreeY);
    sp.win->setIgnoreMouse(pass);  // span windows have no tool zone
  }
}

void showBar(TickerService& svc, bool visible) {
  auto spans = spanRefs(svc);
  if (visible) {
    if (svc.bar) svc.bar->show();
    for (auto& sp : spans)
      if (sp.active) sp.win->show();
    // Windows coming back are placed again: the screens may have changed meanwhile.
    if (!svc.shown) placeAll(svc, svc.st->get());
    if (svc.shown2 && svc.bar2) svc.bar2->show();
  } else {
    if (svc.bar) svc.bar->hide();
    if (svc.bar2) svc.bar2->hide();
    for (auto& sp : spans) sp.win->hide();  // the reservations stay
  }
  svc.shown = visible;
}

void setIgnore(TickerService& svc, bool ignore) {
  if (svc.ignoring == ignore) return;
  // The flag and the window change together on the UI thread, so a poll and
  // applyNow racing with opposite answers cannot leave them apart.
  svc.app->runOnUi([&svc, ignore] {
    if (svc.ignoring.exchange(ignore) != ignore && svc.bar) svc.bar->setIgnoreMouse(ignore);
  });
}

void layoutSpans(TickerService& svc, const Settings& s) {
  Clock& clock = *svc.plat.clock;
  if (svc.making) {
    // A span window is being made (its creation may run a nested loop): decide later.
    svc.tasks.after(clock, Millis{500}, [&svc] { svc.apply(); });
    return;
  }

  struct Mon {
    int64_t idx;
    int32_t left;
  };
  std::vector<Mon> mons;
  {
    auto all = svc.edge.screens();
    for (size_t i = 0; i < all.size(); ++i) mons.push_back({static_cast<int64_t>(i + 1), all[i].monitor.L});
  }
  std::stable_sort(mons.begin(), mons.end(), [](const Mon& a, const Mon& b) { return a.left < b.left; });
  const int n = static_cast<int>(mons.size());
  const int needed = s.Span == "join" && n > 1 ? n - 1 : 0;

  // The span windows beyond those needed: released, hidden, inactive.
  std::vector<SpanRef> unused;
  {
    std::lock_guard lock(svc.spanM);
    for (size_t j = needed; j < svc.spans.size(); ++j) {
      auto& sp = svc.spans[j];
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
    svc.edge.target = mons[barPos].idx;
    fresh["bar"] = barPos;
    size_t j = 0;
    for (int pos = 0; pos < n; ++pos) {
      if (pos == barPos) continue;
      bool exists;
      {
        std::lock_guard lock(svc.spanM);
        exists = j < svc.spans.size();
      }
      if (!exists) {
        WindowOptions o = windowTable().front();
        o.name = fmt::format("bar-s{}", j + 1);
        o.hidden = false;
        svc.making = true;
        Window* w = svc.app->createWindow(o);
        svc.making = false;
        if (!w) break;
        SpanBar sp;
        sp.name = o.name;
        sp.win = w;
        sp.edge = std::make_unique<Edge>(svc.plat.os.get());
        {
          std::lock_guard lock(svc.spanM);
          svc.spans.push_back(std::move(sp));
        }
        // The new window's page needs a moment before it can be placed well.
        svc.tasks.after(clock, Millis{800}, [&svc] { svc.apply(); });
      }
      std::lock_guard lock(svc.spanM);
      auto& sp = svc.spans[j];
      sp.edge->target = mons[pos].idx;
      sp.active = true;
      fresh[sp.name] = pos;
      ++j;
    }
  } else {
    fresh["bar"] = 0;
  }
  {
    std::lock_guard lock(svc.spanM);
    svc.spanPos = std::move(fresh);
  }
  closeStrays(svc);
}

void closeStrays(TickerService& svc) {
  std::set<Window*> ours;
  for (auto& sp : spanRefs(svc)) ours.insert(sp.win);
  for (Window* w : svc.app->windows()) {
    if (w->name().rfind("bar-", 0) != 0 || ours.count(w)) continue;
    w->hide();
    w->close();
  }
}

std::vector<int64_t> spanInfo(TickerService& svc, const std::string& name) {
  if (name == "bar2") return {0, 1};
  std::lock_guard lock(svc.spanM);
  int64_t count = 1;
  for (auto& sp : svc.spans) count += sp.active ? 1 : 0;
  auto it = svc.spanPos.find(name);
  return {it == svc.spanPos.end() ? 0 : it->second, count};
}

void reportFlow(TickerService& svc, const std::string& name, const std::vector<double>& numbers) {
  Json entries = Json::array();
  {
    std::lock_guard lock(svc.spanM);
    svc.flows[name] = numbers;
    int count = 1;
    for (auto& sp : svc.spans) count += sp.active ? 1 : 0;
    std::vector<std::vector<double>> byPos(count);
    for (auto& [window, nums] : svc.flows) {
      auto it = svc.spanPos.find(window);
      if (it != svc.spanPos.end() && it->second >= 0 && it->second < count) byPos[it->second] = nums;
    }
    for (auto& nums : byPos) entries.push_back(nums);
  }
  svc.app->emit("flows", entries);
}

std::vector<std::string> monitorLabels(TickerService& svc) {
  std::vector<std::string> out;
  int i = 0;
  for (auto& m : svc.edge.screens()) {
    std::string label = fmt::format("{} · {} × {}", ++i, m.monitor.width(), m.monitor.height());
    if (m.primary) label += " · main";
    out.push_back(std::move(label));
  }
  return out;
}

void watchScreens(TickerService& svc, std::stop_token stop) {
  Clock& clock = *svc.plat.clock;
  Rect seenMonitor, seenWork;
  double seenScale = 0;
  while (clock.sleepFor(Millis{3000}, stop)) {
    if (svc.st->get().Hidden) continue;
    MonitorInfo m = svc.edge.screen();
    double scale = svc.edge.scale();
    if (m.monitor == seenMonitor && m.work == seenWork && scale == seenScale) continue;
    // The first look only remembers.
    if (!(seenMonitor == Rect{})) svc.apply();
    seenMonitor = m.monitor;
    seenWork = m.work;
    seenScale = scale;
  }
}

void bindDesktop(TickerService& svc, Registry& r) {
  r.bindFn("Monitors", [&svc]() { return monitorLabels(svc); });
  r.bindFn("SpanInfo", [&svc](std::string name) { return spanInfo(svc, name); });
  r.bindFn("ReportFlow", [&svc](std::string name, std::vector<double> numbers) {
    svc.app->queue([&svc, name = std::move(name), numbers = std::move(numbers)] { reportFlow(svc, name, numbers); });
  });
  r.bindFn("StartDrag", [&svc]() { startDrag(svc); });
  r.bindFn("OpenCard", [&svc](std::string name, std::string sym, double x) {
    openCard(svc, name, sym, static_cast<int>(x));
  });
  r.bindFn("CloseCard", [&svc]() { closeCard(svc); });
  r.bindFn("Quote", [&svc](std::string sym) -> Json {
    if (svc.cardQuote) return svc.cardQuote(sym);
    return Json::object();
  });
}

}  // namespace tw
