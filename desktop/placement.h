#pragma once
// The bar windows: which exist, on which monitor each sits, how tall each is,
// whether each reserves its strip or lets the mouse through, and whether they
// are shown. applyNow is where every change of settings, layout, screens or
// state ends up.
#include <stop_token>
#include <string>
#include <vector>

#include "desktop/bars.h"
#include "platform/json.h"

namespace tw {

// Places and shows the bar windows, updates the tray and sends "settings". UI thread.
void applyNow(Bars& bars);
// Places the first bar, the second bar and the active span windows.
void placeAll(Bars& bars, const Settings& s);
// Shows or hides every bar window.
void showBar(Bars& bars, bool visible);
// Makes the first bar let the mouse through (or not), when that changes.
void setIgnore(Bars& bars, bool ignore);
// Decides the span windows of a bar joined across the monitors.
void layoutSpans(Bars& bars, const Settings& s);
// Closes the bar windows ("bar-" names) that are none of the span windows.
void closeStrays(Bars& bars);

// [position from the left, number of bar positions] of a bar window.
std::vector<int64_t> spanInfo(Bars& bars, const std::string& name);
// The most numbers one flow report holds: a bar window runs three lines.
inline constexpr size_t kMaxFlowNumbers = 16;

// Stores a window's flow report and sends "flows" in bar order. Only the bar
// windows that exist now keep a report: a name that is none is dropped, and
// so are the reports of span windows that are gone. UI thread.
void reportFlow(Bars& bars, const std::string& name, const std::vector<double>& numbers);
// One label per monitor: "1 · 2560 × 1440 · main".
std::vector<std::string> monitorLabels(Bars& bars);

// Every 3 s: re-places the bars when the first bar's monitor, its work area
// or its scale changed.
void watchScreens(Bars& bars, std::stop_token stop);

// Releases the reservations of both bars and every span window (on the UI thread).
void releaseAll(Bars& bars);

}  // namespace tw
