#pragma once
// Shared inside desktop/: a copy of the span windows taken under the bars'
// span lock, so that windows are shown, hidden and placed without holding it.
#include <string>
#include <vector>

#include "base/settings.h"
#include "desktop/edge.h"
#include "platform/shell.h"

namespace tw {

class Bars;

struct SpanRef {
  std::string name;
  Window* win = nullptr;
  Edge* edge = nullptr;
  bool active = false;
};

std::vector<SpanRef> spanRefs(Bars& bars);

// Whether the bars belong on screen now: not stepped aside for a full-screen
// program and, with auto-hide on, revealed, or a card open, or a drag under way.
bool barsShouldShow(Bars& bars, const Settings& s);

}  // namespace tw
