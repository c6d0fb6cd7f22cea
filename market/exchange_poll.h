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

// The exchange poller's state. One lock guards the clients, the wanted
// symbols, the last error of each exchange and the two plug-ins; another the
// studio's market wishes and the rows loaded for them. Neither is held while
// calling out; the quote store's market() takes the market-list lock while
// holding its own (store first).
class ExchangePolling {
 public:
  using ClientMaker = std::function<std::unique_ptr<ex::ExchangeClient>(const std::string& id)>;
  using ErrorReporter = std::function<void(const std::string& subject, const std::string& text)>;

  // Reports a fault of the exchange client (subject, text); set by start-up.
  void setErrorReporter(ErrorReporter report);
  void reportError(const std::string& subject, const std::string& text) const;
  // Makes the client of an exchange id; none (the default): newExchange on
  // the store's network and endpoints. Tests may plug in their own.
  void setClientMaker(ClientMaker make);
  ClientMaker clientMaker() const;

  // The client of id that has loaded its markets; null until one has.
  std::shared_ptr<ex::ExchangeClient> client(const std::string& id) const;
  // Keeps client as id's unless another loop kept one first; returns the one kept.
  std::shared_ptr<ex::ExchangeClient> keepClient(const std::string& id, std::shared_ptr<ex::ExchangeClient> client);

  // The wanted symbols, replaced whole and never modified.
  std::shared_ptr<const ExWant> want() const;
  void setWant(std::shared_ptr<const ExWant> want);

  // Each wanted exchange has one polling loop of its own. claimLoops marks
  // the wanted exchanges that have none as having one and returns them, for
  // the caller to start. A loop asks stillWanted before each poll: it gets
  // the exchange's symbols, or false, and then it must end, for it is no
  // longer counted (both under one lock, so a wish that comes back while a
  // loop ends always gets a loop).
  std::vector<std::string> claimLoops();
  bool stillWanted(const std::string& id, std::set<std::string>& symbols);
  // A loop stopped from outside is no longer counted either.
  void loopEnded(const std::string& id);

  // The last poll's error text of each exchange id, "" after a success.
  std::map<std::string, std::string> status() const;
  void setStatus(const std::string& id, const std::string& text);

  // The studio's wished markets: display name + "/" + quote currency.
  std::set<std::string> wishes() const;
  void setWishes(std::set<std::string> wishes);
  // Stores the rows of one market (same form as a wish); replaced, never removed.
  void setRows(const std::string& market, std::vector<MarketRow> rows);
  // The rows of every wished market that has rows.
  std::vector<MarketRow> wishedRows() const;
  // Some wished market has no rows yet.
  bool wishWithoutRows() const;

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::shared_ptr<ex::ExchangeClient>> clients_;  // created once, reused
  std::shared_ptr<const ExWant> want_ = std::make_shared<const ExWant>();
  std::set<std::string> looping_;  // exchanges whose loop runs
  std::map<std::string, std::string> status_;
  ErrorReporter report_;
  ClientMaker make_;

  mutable std::mutex marketMu_;
  std::set<std::string> wishes_;
  std::map<std::string, std::vector<MarketRow>> rows_;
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
