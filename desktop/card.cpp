#include "desktop/card.h"

#include <chrono>

#include "app/ticker_service.h"

namespace tw {

namespace {

int64_t monoNs(Clock& clock) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock.mono().time_since_epoch()).count();
}

// The docking state of the bar window that asked: the second bar, a span
// window by name (the last of that name), or the first bar.
Edge& edgeOf(TickerService& svc, const std::string& name) {
  if (name == "bar2") return svc.edge2;
  Edge* found = &svc.edge;
  std::lock_guard lock(svc.spanM);
  for (auto& sp : svc.spans)
    if (sp.name == name) found = sp.edge.get();
  return *found;
}

}  // namespace

void openCard(TickerService& svc, const std::string& name, const std::string& sym, int x) {
  if (svc.st->get().Mouse != "take") return;
  Edge& edge = edgeOf(svc, name);
  svc.cardSym.set(sym);
  svc.cardAt = monoNs(*svc.plat.clock);

  // Above a bar in the lower half of its monitor, below one in the upper half.
  MonitorInfo mon = edge.screen();
  const bool above = edge.last().T >= (mon.monitor.T + mon.monitor.B) / 2;
  CardSpot spot = edge.cardSpot(x, cardWidth, cardHeight, above);

  svc.app->emit("card", sym, "card");
  if (!svc.card) return;
  const double s = edge.scale();
  const int32_t left = static_cast<int32_t>(spot.left / s), top = static_cast<int32_t>(spot.top / s);
  svc.card->setBounds(Rect{left, top, left + cardWidth, top + cardHeight});
  svc.card->show();
  svc.card->focus();
}

void closeCard(TickerService& svc) {
  if (svc.cardSym.exchange("").empty()) return;
  if (svc.card) svc.app->runOnUi([w = svc.card] { w->hide(); });
  svc.app->emit("cardclosed", nullptr);
}

void cardLostFocus(TickerService& svc) {
  if (svc.cardSym.get().empty()) return;
  // The focus bouncing back to the bar right after the click must not close
  // the card it just opened.
  if (monoNs(*svc.plat.clock) - svc.cardAt > 699'999'999)
    closeCard(svc);
  else if (svc.card)
    svc.card->focus();
}

}  // namespace tw
