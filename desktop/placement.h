#pragma once
// The bar windows: which exist, on which monitor each sits, how tall each is,
// whether each reserves its strip or lets the mouse through, and whether they
// are shown. applyNow is where every change of settings, layout, screens or
// state ends up.
#include <stop_token>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/json.h"

namespace tw {

class TickerService;
class Registry;

// Places and shows the bar windows, updates the tray and sends "settings". UI thread.
void applyNow(TickerService& svc);
// Places the first bar, the second bar and the active span windows.
void placeAll(TickerService& svc, const Settings& s);
// Shows or hides every bar window.
void showBar(TickerService& svc, bool visible);
// Makes the first bar let the mouse through (or not), when that changes.
void setIgnore(TickerService& svc, bool ignore);
// Decides the span windows of a bar joined across the monitors.
void layoutSpans(TickerService& svc, const Settings& s);
// Closes the bar windows ("bar-" names) that are none of the span windows.
void closeStrays(TickerService& svc);

// [position from the left, number of bar positions] of a bar window.
std::vector<int64_t> spanInfo(TickerService& svc, const std::string& name);
// Stores a window's flow report and sends "flows" in bar order. UI thread.
void reportFlow(TickerService& svc, const std::string& name, const std::vector<double>& numbers);
// One label per monitor: "1 · 2560 × 1440 · main".
std::vector<std::string> monitorLabels(TickerService& svc);

// Every 3 s: re-places the bars when the first bar's monitor, its work area
// or its scale changed.
void watchScreens(TickerService& svc, std::stop_token stop);

// Binds Monitors, SpanInfo, ReportFlow, StartDrag, OpenCard, CloseCard and Quote.
void bindDesktop(TickerService& svc, Registry& registry);

}  // namespace tw
