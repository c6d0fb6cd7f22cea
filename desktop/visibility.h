#pragma once
// The watchers that keep the bars out of the way: stepping aside for a
// full-screen program and auto-hide (every 120 ms), the tool zone and the drag
// handle under a pass-through bar (every 15 ms), and the drag of the first bar.
#include <optional>
#include <stop_token>

#include "platform/clock.h"

namespace tw {

class Bars;

// What the visibility poll carries from one round to the next.
struct VisibilityPoll {
  std::optional<MonoTime> leftAt;  // the leave timer: when the cursor was first seen off both bars
};

// What the tool poll carries from one round to the next.
struct ToolPoll {
  bool wasDown = false;  // the left button at the previous round
};

// One round of each watcher; the tasks below run them on their schedules.
void visibilityRound(Bars& bars, VisibilityPoll& state);
void toolRound(Bars& bars, ToolPoll& state);

void watchVisibility(Bars& bars, std::stop_token stop);
void watchTools(Bars& bars, std::stop_token stop);

// Starts a drag of the first bar when none is under way.
void startDrag(Bars& bars);

inline constexpr Millis visibilityEvery{120};
inline constexpr Millis toolsEvery{15};
// The longest the tool poll waits for the pointer to move: a pointer put
// somewhere by a program (a warp) rather than moved by a device says nothing.
inline constexpr Millis toolsIdleEvery{250};
inline constexpr Millis leaveDelay{700};
inline constexpr Millis dragStep{12};
inline constexpr int snapDistance = 28;  // device-independent pixels
inline constexpr int handleZone = 22;    // device-independent pixels
// The bar page's tool panel: two 24-pixel buttons beside each other and the grip.
inline constexpr int toolZone = 72;      // device-independent pixels

}  // namespace tw
