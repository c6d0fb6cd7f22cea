#include "desktop/card.h"

#include <chrono>

#include "desktop/bars.h"

namespace tw {

namespace {

int64_t monoNs(Clock& clock) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.mono().time_since_epoch()).count();
}

// The docking state of the bar window that asked: the second bar, a span
// window by name (the last of that name), or the first bar.
Edge& edgeOf(Bars& bars, const std::string& name) {
  if (name == "bar2") return bars.edge2;
  Edge* found = &bars.edge;
  std::lock_guard lock(bars.spanM);
  for (auto& sp : bars.spans)
    if (sp.name == name) found = sp.edge.get();
  return *found;
}

}  // namespace

void openCard(Bars& bars, const std::string& name, const std::string& sym, int x) {
  if (bars.settings().Mouse != "take") return;
  Edge& edge = edgeOf(bars, name);
  bars.cardSym.set(sym);
  bars.cardAt = monoNs(*bars.deps.clock);

  // Above a bar in the lower half of its monitor, below one in the upper half.
  MonitorInfo mon = edge.screen();
  const bool above = edge.last().T >= (mon.monitor.T + mon.monitor.B) / 2;
  CardSpot spot = edge.cardSpot(x, cardWidth, cardHeight, above);

  bars.deps.shell->emit("card", sym, "card");
  if (!bars.card) return;
  const double s = edge.scale();
  const int32_t left = static_cast<int32_t>(spot.left / s), top = static_cast<int32_t>(spot.top / s);
  bars.card->setBounds(Rect{left, top, left + cardWidth, top + cardHeight});
  bars.card->show();
  bars.card->focus();
}

void closeCard(Bars& bars) {
  if (bars.cardSym.exchange("").empty()) return;
  if (bars.card) bars.deps.shell->runOnUi([w = bars.card] { w->hide(); });
  bars.deps.shell->emit("cardclosed", nullptr);
}

void cardLostFocus(Bars& bars) {
  if (bars.cardSym.get().empty()) return;
  // The focus bouncing back to the bar right after the click must not close
  // the card it just opened.
  if (monoNs(*bars.deps.clock) - bars.cardAt > 699'999'999)
    closeCard(bars);
  else if (bars.card)
    bars.card->focus();
}

}  // namespace tw
