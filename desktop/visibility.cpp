#include "desktop/visibility.h"

#include "base/log.h"
#include "app/ticker_service.h"
#include "desktop/card.h"
#include "desktop/placement.h"
#include "desktop/span_refs.h"

namespace tw {

void visibilityRound(TickerService& svc, VisibilityPoll& state) {
  Settings s = svc.st->get();
  if (s.Hidden || svc.edge.hwnd == 0) return;

  svc.fsHidden = s.FullHide == "off" ? false : svc.edge.fullScreenApp(svc.plat.os->ownPid());

  if (s.AutoHide == "on" && s.Position != "free") {
    const bool bottom = s.Position == "bottom";
    bool hit = svc.edge.atEdge(bottom);
    if (!hit && svc.shown2) hit = svc.edge2.atEdge(!bottom);
    if (hit) {
      svc.revealed = true;
      state.leftAt.reset();
    } else if (svc.revealed && !svc.edge.overBar() && !(svc.shown2 && svc.edge2.overBar())) {
      MonoTime now = svc.plat.clock->mono();
      if (!state.leftAt)
        state.leftAt = now;
      else if (now - *state.leftAt > leaveDelay)
        svc.revealed = false;
    } else {
      state.leftAt.reset();
    }
  } else {
    svc.revealed = false;
    state.leftAt.reset();
  }

  bool visible = barsShouldShow(svc, s);
  if (visible != svc.shown) {
    // On the UI thread, so that it cannot interleave with applyNow's own showBar.
    svc.app->runOnUi([&svc, visible] { showBar(svc, visible); });
  }
}

void toolRound(TickerService& svc, ToolPoll& state) {
  Settings s = svc.st->get();
  const bool down = svc.plat.os->leftButtonDown();
  if (!s.Hidden && !svc.dragging && svc.edge.hwnd != 0) {
    const bool left = s.Handle == "left";
    // Watched also while the bar is out of sight: a press where its handle lies starts a drag.
    if (down && !state.wasDown && svc.edge.inTools(handleZone, left)) startDrag(svc);
    if (s.Mouse == "take")
      setIgnore(svc, false);
    else
      setIgnore(svc, !svc.edge.inTools(toolZone, left));
  }
  state.wasDown = down;
}

void watchVisibility(TickerService& svc, std::stop_token stop) {
  VisibilityPoll state;
  Clock& clock = *svc.plat.clock;
  do {
    visibilityRound(svc, state);
  } while (clock.sleepFor(visibilityEvery, stop));
}

void watchTools(TickerService& svc, std::stop_token stop) {
  ToolPoll state;
  Clock& clock = *svc.plat.clock;
  do {
    toolRound(svc, state);
  } while (clock.sleepFor(toolsEvery, stop));
}

namespace {

// Moves the first bar with the mouse until the button is released, then docks
// it at the nearer edge or leaves it free at that height.
void dragTask(TickerService& svc, int32_t grab, std::stop_token stop) {
  struct Done {
    TickerService& svc;
    ~Done() { svc.dragging = false; }
  } done{svc};
  DesktopOS& os = *svc.plat.os;
  Clock& clock = *svc.plat.clock;
  Edge& edge = svc.edge;

  MonitorInfo mon = edge.screen();
  const Rect M = mon.monitor, W = mon.work;
  const Rect start = edge.last();
  const int32_t height = start.B - start.T;

  // The bar follows the mouse over the whole monitor, taskbar included.
  while (os.leftButtonDown()) {
    int32_t y = os.cursor().Y - grab;
    if (y < M.T)
      y = M.T;
    else if (y > M.B - height)
      y = M.B - height;
    edge.moveY(y);
    if (!clock.sleepFor(dragStep, stop)) return;
  }

  // Docking and the free height are decided against the work area.
  const int32_t snap = static_cast<int32_t>(snapDistance * edge.scale());
  const int32_t T = edge.last().T;
  svc.st->update([&](Settings& s) {
    if (T - W.T < snap) {
      s.Position = "top";
    } else if (W.B - T - height < snap) {
      s.Position = "bottom";
    } else {
      s.Position = "free";
      s.FreeY = M.B > M.T ? static_cast<double>(T - M.T) / static_cast<double>(M.B - M.T) : 0.0;
    }
  });
  // Before the placement that docks it: placement leaves a bar being dragged alone.
  svc.dragging = false;
  svc.apply();
}

}  // namespace

void startDrag(TickerService& svc) {
  if (svc.edge.hwnd == 0) return;
  if (svc.dragging.exchange(true)) return;  // one drag at a time, whoever asks
  closeCard(svc);
  svc.edge.release();
  const int32_t grab = svc.plat.os->cursor().Y - svc.edge.last().T;
  svc.tasks.spawn([&svc, grab](std::stop_token stop) { dragTask(svc, grab, stop); });
}

}  // namespace tw
