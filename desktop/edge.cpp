#include "desktop/edge.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace tw {

Rect Edge::last() const {
  std::lock_guard lock(lastM_);
  return last_;
}

void Edge::setLast(const Rect& r) {
  std::lock_guard lock(lastM_);
  last_ = r;
}

std::vector<MonitorInfo> Edge::screens() const {
  if (!os_) return {};
  return os_->monitors();
}

MonitorInfo Edge::screen() const {
  auto all = screens();
  int64_t t = target.load();
  if (t >= 1 && t <= static_cast<int64_t>(all.size())) return all[t - 1];
  for (auto& m : all)
    if (m.primary) return m;
  if (!all.empty()) return all.front();
  MonitorInfo none;
  none.dpi = 0;
  return none;
}

double Edge::scaleOf(const MonitorInfo& m) const {
  if (m.dpi != 0) return m.dpi / 96.0;
  NativeHandle w = hwnd.load();
  if (os_ && w != 0) {
    if (unsigned dpi = os_->windowDpi(w); dpi != 0) return dpi / 96.0;
  }
  return 1.0;
}

double Edge::scale() const { return scaleOf(screen()); }

void Edge::plainPopup() {
  NativeHandle w = hwnd.load();
  if (w == 0 || plain.exchange(true)) return;
  if (os_) os_->makePlainPopup(w);
}

void Edge::release() {
  if (!reserved.exchange(false)) return;
  if (os_) os_->reserveRemove(hwnd.load());
}

void Edge::place(const std::string& position, bool reserve, int height, double freeY) {
  NativeHandle w = hwnd.load();
  if (w == 0 || !os_) return;
  plainPopup();
  const bool bottom = position == "bottom";
  const bool free = position == "free";

  // Giving the strip back first lets the work area read below include it, so
  // a bar that stops reserving lands at the edge and not below its old strip.
  if (free || !reserve) release();

  MonitorInfo mon = screen();
  const int32_t h = static_cast<int32_t>(height * scaleOf(mon) + 0.5);
  const Rect M = mon.monitor, W = mon.work;
  Rect rect;

  if (free) {
    int32_t y = M.T + static_cast<int32_t>((M.B - M.T) * freeY);
    if (y < W.T)
      y = W.T;
    else if (y > W.B - h)
      y = W.B - h;
    rect = Rect{M.L, y, M.R, y + h};
  } else if (reserve) {
    if (!reserved.exchange(true)) os_->reserveNew(w);
    ScreenEdge side = bottom ? ScreenEdge::Bottom : ScreenEdge::Top;
    Rect rc = bottom ? Rect{M.L, M.B - h, M.R, M.B} : Rect{M.L, M.T, M.R, M.T + h};
    rc = os_->reserveQuery(w, side, rc);
    // The query may have cut the strip short; the bar keeps its height.
    if (bottom)
      rc.T = rc.B - h;
    else
      rc.B = rc.T + h;
    rect = os_->reserveSet(w, side, rc);
  } else {
    rect = bottom ? Rect{W.L, W.B - h, W.R, W.B} : Rect{W.L, W.T, W.R, W.T + h};
  }

  setLast(rect);
  os_->placeTopmost(w, rect, false);
}

void Edge::moveY(int32_t y) {
  NativeHandle w = hwnd.load();
  Rect r;
  {
    std::lock_guard lock(lastM_);
    last_.B += y - last_.T;
    last_.T = y;
    r = last_;
  }
  if (os_ && w != 0) os_->placeTopmost(w, r, true);
}

bool Edge::atEdge(bool bottom) const {
  if (!os_) return false;
  Point p = os_->cursor();
  Rect M = screen().monitor;
  if (p.X < M.L || p.X >= M.R) return false;
  return bottom ? p.Y >= M.B - 2 : p.Y <= M.T + 1;
}

bool Edge::overBar() const {
  if (!os_) return false;
  Point p = os_->cursor();
  Rect r = last();
  return r.L <= p.X && p.X < r.R && r.T - 6 <= p.Y && p.Y < r.B + 6;
}

bool Edge::inTools(int width, bool left) const {
  if (!os_) return false;
  return inTools(os_->cursor(), width, left);
}

bool Edge::inTools(Point p, int width, bool left) const {
  if (!os_) return false;
  Rect r = last();
  if (!r.contains(p.X, p.Y)) return false;
  // The monitors are only asked for once the cursor is over the bar: this
  // runs about 67 times a second.
  int32_t zone = static_cast<int32_t>(width * scale());
  return left ? p.X < r.L + zone : p.X >= r.R - zone;
}

bool Edge::fullScreenApp(int64_t ownPid) const {
  if (!os_) return false;
  auto fg = os_->foreground();
  if (!fg) return false;
  if (fg->pid == ownPid) return false;
  // The desktop and the taskbars cover the monitor but are not programs.
  static constexpr std::array<std::string_view, 4> shellClasses = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                                   "Shell_SecondaryTrayWnd"};
  if (std::find(shellClasses.begin(), shellClasses.end(), fg->className) != shellClasses.end()) return false;
  Rect M = screen().monitor;
  const Rect& R = fg->rect;
  return R.L <= M.L && R.T <= M.T && R.R >= M.R && R.B >= M.B;
}

CardSpot Edge::cardSpot(int x, int w, int h, bool above) const {
  double s = scale();
  Rect r = last();
  CardSpot c;
  c.width = static_cast<int32_t>(w * s);
  c.height = static_cast<int32_t>(h * s);
  c.left = r.L + static_cast<int32_t>(x * s) - c.width / 2;
  c.left = std::max(c.left, r.L + 8);
  if (r.R - 8 < c.left + c.width) c.left = r.R - c.width - 8;  // the right margin wins
  c.top = above ? r.T - c.height - 6 : r.B + 6;
  return c;
}

}  // namespace tw
