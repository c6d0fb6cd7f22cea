#include "desktop/visibility.h"

#include "desktop/card.h"
#include "desktop/placement.h"
#include "desktop/span_refs.h"

namespace tw {

void visibilityRound(Bars& bars, VisibilityPoll& state) {
  Settings s = bars.settings();
  if (s.Hidden || bars.edge.hwnd == 0) return;

  bars.fsHidden = s.FullHide == "off" ? false : bars.edge.fullScreenApp(bars.deps.os->ownPid());

  if (s.AutoHide == "on" && s.Position != "free") {
    const bool bottom = s.Position == "bottom";
    bool hit = bars.edge.atEdge(bottom);
    if (!hit && bars.shown2) hit = bars.edge2.atEdge(!bottom);
    if (hit) {
      bars.revealed = true;
      state.leftAt.reset();
    } else if (bars.revealed && !bars.edge.overBar() && !(bars.shown2 && bars.edge2.overBar())) {
      MonoTime now = bars.deps.clock->mono();
      if (!state.leftAt)
        state.leftAt = now;
      else if (now - *state.leftAt > leaveDelay)
        bars.revealed = false;
    } else {
      state.leftAt.reset();
    }
  } else {
    bars.revealed = false;
    state.leftAt.reset();
  }

  bool visible = barsShouldShow(bars, s);
  if (visible != bars.shown) {
    // On the UI thread, so that it cannot interleave with applyNow's own showBar.
    bars.deps.shell->runOnUi([&bars, visible] { showBar(bars, visible); });
  }
}

void toolRound(Bars& bars, ToolPoll& state) {
  Settings s = bars.settings();
  // The button and the cursor of this round, read together.
  const DesktopOS::Pointer pointer = bars.deps.os->pointer();
  const bool down = pointer.leftDown;
  if (!s.Hidden && !bars.dragging && bars.edge.hwnd != 0) {
    const bool left = s.Handle == "left";
    // Watched also while the bar is out of sight: a press where its handle lies starts a drag.
    if (down && !state.wasDown && bars.edge.inTools(pointer.at, handleZone, left)) startDrag(bars);
    if (s.Mouse == "take")
      setIgnore(bars, false);
    else
      setIgnore(bars, !bars.edge.inTools(pointer.at, toolZone, left));
  }
  state.wasDown = down;
}

void watchVisibility(Bars& bars, std::stop_token stop) {
  VisibilityPoll state;
  Clock& clock = *bars.deps.clock;
  do {
    visibilityRound(bars, state);
  } while (clock.sleepFor(visibilityEvery, stop));
}

void watchTools(Bars& bars, std::stop_token stop) {
  ToolPoll state;
  Clock& clock = *bars.deps.clock;
  DesktopOS& os = *bars.deps.os;
  // While nobody touches the mouse a round finds what the round before found
  // (placement decides the pass-through itself when the bar or the settings
  // change), so between rounds the poll also waits for the pointer.
  do {
    toolRound(bars, state);
  } while (clock.sleepFor(toolsEvery, stop) && os.awaitPointer(toolsIdleEvery, stop));
}

namespace {

// Moves the first bar with the mouse until the button is released, then docks
// it at the nearer edge or leaves it free at that height.
void dragTask(Bars& bars, int32_t grab, std::stop_token stop) {
  struct Done {
    Bars& bars;
    ~Done() { bars.dragging = false; }
  } done{bars};
  DesktopOS& os = *bars.deps.os;
  Clock& clock = *bars.deps.clock;
  Edge& edge = bars.edge;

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
  bars.deps.settings->update([&](Settings& s) {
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
  bars.dragging = false;
  bars.apply();
}

}  // namespace

void startDrag(Bars& bars) {
  if (bars.edge.hwnd == 0) return;
  if (bars.dragging.exchange(true)) return;  // one drag at a time, whoever asks
  closeCard(bars);
  bars.edge.release();
  const int32_t grab = bars.deps.os->cursor().Y - bars.edge.last().T;
  bars.deps.tasks->spawn([&bars, grab](std::stop_token stop) { dragTask(bars, grab, stop); });
}

}  // namespace tw
