// Stand-ins for the exchange poller until it is built: no exchange markets,
// no polling. The poller's own file replaces this one.
#include "market/feed.h"

namespace tw {

struct ExchangePolling {};

std::shared_ptr<ExchangePolling> newExchangePolling() { return std::make_shared<ExchangePolling>(); }

std::vector<MarketRow> Feed::market() {
  std::lock_guard lock(mu);
  return rows;
}

void Feed::watchEx(const std::vector<std::string>&) {}

void Feed::exLoop(std::stop_token) {}

void Feed::exMarketLoop(std::stop_token) {}

}  // namespace tw
