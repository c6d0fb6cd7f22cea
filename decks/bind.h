#pragma once
// Binds the decks' operations for the pages: Layout, Quotes, StudioMarket,
// StudioLoad, StudioSave, StudioPublish, SaveDeck, CopyText.
#include "platform/registry.h"

namespace tw {

class TickerService;
void bindDecks(TickerService& svc, Registry& registry);

}  // namespace tw
