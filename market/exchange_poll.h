#pragma once
// The exchange price poller and the per-exchange error status: the poller's
// shared state, the client of each exchange, and the operations that poll
// "x:" quotes into the quote store.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "market/exchanges/exchange_client.h"
#include "market/feed.h"
#include "market/market_row.h"
#include "platform/result.h"

namespace tw {

using ExWant = std::map<std::string, std::set<std::string>>;  // exchange id → BASE/QUOTE symbols

struct ExchangePolling {
  // exRegistry: the clients, the wanted symbols and the last error of each exchange.
  std::mutex mu;
  std::map<std::string, std::shared_ptr<ex::ExchangeClient>> clients;  // created once, reused
  std::shared_ptr<const ExWant> want = std::make_shared<const ExWant>();  // replaced, never modified
  std::map<std::string, std::string> status;  // exchange id → last error text, "" after a success

  // Market wishes and the rows last loaded per market, guarded by marketMu.
  std::mutex marketMu;
  std::set<std::string> marketWishes;                       // display name + "/" + quote currency
  std::map<std::string, std::vector<MarketRow>> exRows;     // same form → rows; replaced, never removed

  // Reports a fault of the exchange client (subject, text); set by start-up.
  std::function<void(const std::string& subject, const std::string& text)> reportError;
  // Makes the client of an exchange id; by default newExchange on the store's
  // network and endpoints. Tests may replace it.
  std::function<std::unique_ptr<ex::ExchangeClient>(const std::string& id)> makeClient;
};

// The client of one exchange of the exchange table, with the single option
// time-out 15 s; nullptr for any other id. Nothing is loaded.
std::unique_ptr<ex::ExchangeClient> newExchange(const std::string& id, const std::shared_ptr<HttpClient>& http,
                                                const Endpoints& endpoints);

// One poll of one exchange for its wanted symbols.
void pollEx(Feed& fd, const std::string& id, const std::set<std::string>& wanted);

// Records (and logs) the outcome of one poll: an error text, or none for a success.
void exError(Feed& fd, const std::string& id, const std::optional<std::string>& error);

// Display name → error text of every exchange whose last poll failed.
std::map<std::string, std::string> ExchangeStatus(Feed& fd);

// Asks the service endpoint for an exchange that is not live.
Result<void> RequestExchange(Feed& fd, const std::string& name);

// The studio's wished markets ("Upbit/KRW" and the like).
void WantMarkets(Feed& fd, const std::vector<std::string>& markets);

// The rows of one exchange's markets in the given quote currencies, or none on failure.
std::optional<std::map<std::string, std::vector<MarketRow>>> exMarket(Feed& fd, const std::string& id,
                                                                      const std::vector<std::string>& quotes);

// The rows of every wished market that has rows.
std::vector<MarketRow> exMarkets(Feed& fd);

// The client of id, created and its markets loaded when there is none yet.
// Loading failures are recorded with exError; faults come back as errors.
Result<std::shared_ptr<ex::ExchangeClient>> exClient(Feed& fd, const std::string& id);

// The first bytes of an error text, at most 160 and never splitting a character.
std::string errorHead(const std::string& text);

}  // namespace tw
