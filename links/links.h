#pragma once
// The card button's two operations, over what the rest of the program lends
// them: the settings, the quote of a symbol and closing the card.
#include <functional>
#include <string>

#include "links/hand_off.h"
#include "links/link_url.h"
#include "market/quote.h"

namespace tw {

struct LinkDeps {
  Shell& shell;
  DesktopOS& os;
  std::function<LinkSettings()> settings;
  // The quote the card shows for a bare symbol.
  std::function<Quote(const std::string& sym)> quoteOf;
  std::function<void()> closeCard;
};

// The button's text for sym; "" for no button.
std::string linkLabel(const LinkDeps& deps, const std::string& sym);
// The button's text for a quote under the given settings; "" for no button.
std::string linkLabel(const LinkSettings& s, const Quote& q);

// Follows sym's link in the browser and closes the card (also when there is
// nothing to open), or hands sym to the trading program.
void openLink(const LinkDeps& deps, const std::string& sym);

}  // namespace tw
