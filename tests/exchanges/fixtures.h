#pragma once
// Answers of each exchange, shaped as the exchange writes them, with the
// unified figures a client must read from them.
#include <optional>
#include <string>
#include <vector>

#include "market/exchanges/exchange_client.h"

namespace tw::test {

// One answer: for GET path whose query contains `query` ("" matches any).
struct Route {
  std::string path;
  std::string query;
  std::string body;
  int status = 200;
};

struct ExchangeCase {
  std::string id;
  std::vector<Route> routes;            // good answers for every operation
  std::vector<std::string> listed;      // unified symbols that must be loaded
  std::vector<std::string> ignored;     // symbols that must never appear (derivatives, halted, test markets)
  std::string symbol;                   // the market whose figures are checked
  ex::Ticker expect;                    // its figures in the all-tickers answer
  std::string sparse;                   // a market whose answer lacks figures ("" when none)
  ex::Ticker sparseExpect;
  bool listServed = true;               // false: a list request is "NotSupported"
  Route error;                          // an error answer of the all-tickers request
  std::string errorText;                // what the error must mention
};

const std::vector<ExchangeCase>& exchangeCases();

// A ticker from its seven figures; NAN marks an absent one.
ex::Ticker tick(double last, double open, double high, double low, double base, double quote, double pct);

}  // namespace tw::test
