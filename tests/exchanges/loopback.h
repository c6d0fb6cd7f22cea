#pragma once
// Reaching a loopback exchange through the program's real HTTP client.
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "market/exchanges/exchange_client.h"
#include "support/exchange_server.h"

namespace tw::test {

// Answers each route's path with the first route whose query text the
// request's query contains; 404 "{}" when none does.
void serve(ExchangeServer& server, const std::vector<Route>& routes);

// A client of exchange id at base, with no least gap between requests.
std::unique_ptr<ex::ExchangeClient> clientFor(const std::string& id, const std::string& base);

}  // namespace tw::test
