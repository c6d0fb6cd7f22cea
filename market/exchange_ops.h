#pragma once
// The bound operations of the exchange part: Exchanges, ExchangeStatus,
// RequestExchange and WantMarkets.
#include <functional>

#include "platform/registry.h"

namespace tw {

class Feed;

// Binds the four operations; feed gives the quote store at call time (null
// before it exists: the operations then answer empty or with an error).
void bindExchangeOps(Registry& registry, std::function<Feed*()> feed);

}  // namespace tw
