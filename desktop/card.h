#pragma once
// The symbol card's back end: where the card window goes, opening, closing,
// and closing on a lost focus that is not the bounce of its own opening.
#include <string>

namespace tw {

class Bars;

inline constexpr int cardWidth = 300;   // device-independent pixels
inline constexpr int cardHeight = 420;  // device-independent pixels

// Opens (or moves and refills) the card for sym, clicked at x (page pixels
// from the left end of the bar window called name). Only when the bar takes the mouse.
void openCard(Bars& bars, const std::string& name, const std::string& sym, int x);
// Closes the open card and tells every window; nothing when none is open.
void closeCard(Bars& bars);
// The card window lost the focus.
void cardLostFocus(Bars& bars);

}  // namespace tw
