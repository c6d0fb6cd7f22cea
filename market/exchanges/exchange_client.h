#pragma once
// Our multi-exchange market-data client: the public market data of 25
// exchanges behind one set of operations and one ticker form. Symbols are
// unified as BASE/QUOTE with common currency codes (XBT is BTC). No keys, no
// trading, spot markets only.
//
// Errors are values whose text starts with a class name: "NetworkError",
// "ExchangeError", "ExchangeNotAvailable", "RateLimitExceeded", "BadSymbol",
// "BadResponse", "NotSupported" (the exchange cannot serve the request, e.g.
// a list of tickers), and "Fault" (a failure inside this library itself; no
// exception ever leaves it).
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/result.h"

namespace tw::ex {

// The 24-hour figures of one market; each field is absent when the exchange
// does not give it.
struct Ticker {
  std::optional<double> last;
  std::optional<double> open;         // the price 24 hours ago (or the exchange's day open, see the adapter)
  std::optional<double> high;
  std::optional<double> low;
  std::optional<double> baseVolume;   // in units of the base currency
  std::optional<double> quoteVolume;  // in units of the quote currency
  std::optional<double> percentage;   // change over 24 hours, in percent
};

using Tickers = std::map<std::string, Ticker>;  // unified symbol → ticker

struct ClientOptions {
  std::chrono::milliseconds timeout{15000};  // per HTTP request
  std::string baseUrl;                       // scheme://host[:port] of every request; empty: the exchange's own
  std::shared_ptr<HttpClient> http;          // required
  // Least time between two requests of one client; negative: the exchange's own polite default.
  std::chrono::milliseconds minGap{-1};
};

// One exchange. Safe to use from several threads at once.
class ExchangeClient {
 public:
  virtual ~ExchangeClient() = default;
  virtual const std::string& id() const = 0;

  // Loads the exchange's spot markets (once; later calls are free while loaded).
  virtual Result<void> loadMarkets() = 0;
  // The unified symbols of the loaded markets, sorted; empty before loading.
  virtual std::vector<std::string> symbols() const = 0;
  // Tickers of the given unified symbols; symbols the exchange does not list
  // are left out. "NotSupported" when the exchange serves one market per request.
  virtual Result<Tickers> fetchTickers(const std::vector<std::string>& symbols) = 0;
  // Tickers of every spot market.
  virtual Result<Tickers> fetchAllTickers() = 0;
  // The ticker of one unified symbol; "BadSymbol" when the exchange does not list it.
  virtual Result<Ticker> fetchTicker(const std::string& symbol) = 0;
};

// The ids this library serves, in a fixed order.
const std::vector<std::string>& exchangeIds();

// The exchange's own base address ("https://host"), or "" for an unknown id.
std::string defaultBaseUrl(const std::string& id);

// A client for id, or nullptr for an id this library does not serve (or no HTTP client).
std::unique_ptr<ExchangeClient> createExchangeClient(const std::string& id, ClientOptions options);

// True when an error text marks a failure inside this library.
bool isFault(const std::string& error);

}  // namespace tw::ex
