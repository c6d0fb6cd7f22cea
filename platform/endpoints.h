#pragma once
// Every outside host the program talks to. Tests and the harness point these
// at loopback servers; the program reads a file named by TICKWELL_ENDPOINTS.
#include <map>
#include <string>

#include "platform/result.h"

namespace tw {

struct Endpoints {
  std::string coinbaseRest = "https://api.exchange.coinbase.com";
  std::string coinbaseWs = "wss://ws-feed.exchange.coinbase.com";
  std::string binanceWs = "wss://stream.binance.com:9443";
  std::string binanceRest = "https://api.binance.com";  // klines for the price history
  std::string upbitRest = "https://api.upbit.com";      // candles for the price history
  std::string yahoo = "https://query1.finance.yahoo.com";
  std::string kisReal = "https://openapi.koreainvestment.com:9443";
  std::string kisMock = "https://openapivts.koreainvestment.com:29443";
  std::string telegram = "https://api.telegram.org";
  std::string api = "https://api.tickwell.app";
  // The built-in news publishers' feeds: "" asks each publisher's own host;
  // a base address asks that host instead, at each feed's own path.
  std::string news;
  // Plain http to a loopback host (127.0.0.1, [::1], localhost) counts as
  // https for the message channels, so tests and the harness can talk to
  // loopback servers. Only an endpoints file turns it on ("plainLoopback":
  // true); no setting does.
  bool plainLoopback = false;
  // Exchange id → base address; an exchange not listed uses its own default.
  std::map<std::string, std::string> exchanges;

  // The base address of an exchange: its override, else fallback.
  std::string exchange(const std::string& id, const std::string& fallback) const;
};

// Reads a JSON object of name → base address over the defaults. Names other
// than the fixed ones are exchange ids; "plainLoopback" takes a boolean.
Result<Endpoints> loadEndpoints(const std::string& path);

// The defaults, the "TICKWELL_API" override of the service endpoint, and the
// file named by TICKWELL_ENDPOINTS when set.
Endpoints endpointsFromEnvironment();

}  // namespace tw
