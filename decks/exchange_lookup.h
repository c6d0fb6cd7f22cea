#pragma once
// The exchange id of an exchange's display name or id, as deck entries name
// exchanges ("Binance", "Crypto.com"); "" when the exchange is not polled.
#include <string>
#include <string_view>

namespace tw {

std::string exchangeIdForDecks(std::string_view nameOrId);

}  // namespace tw
