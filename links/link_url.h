#pragma once
// From a quote to the address its card button opens: which target the
// user chose for the quote's kind, and the web address of that target.
#include <string>
#include <string_view>

#include "market/quote.h"

namespace tw {

// The link settings, copied out of the settings record by the caller.
struct LinkSettings {
  std::string crypto = "tradingview", cryptoURL;
  std::string index = "tradingview", indexURL;
  std::string stock = "tradingview", stockURL;
  std::string htsPath;  // the user's trading program; "" when none is chosen
};

// The chosen target and custom address for a kind of quote.
struct LinkChoice {
  std::string target;
  std::string custom;
};

// "index" and "stock" have settings of their own; every other kind (an
// empty one too) follows the crypto settings.
LinkChoice linkFor(const LinkSettings& s, std::string_view kind);

// The https address of target for the quote; "" when the target has none
// for it (a coin or index outside its table, the trading program, an empty
// custom address, or a custom address that does not come out as a web address).
std::string linkURL(std::string_view target, std::string_view custom, const Quote& q);

// The CoinGecko coin id of a coin symbol; "" when it is not in the table.
std::string coinPageId(std::string_view sym);

// The user's own address with every "{SYM}" replaced by the symbol and every
// "{sym}" by the symbol in lower case, each escaped as a path segment; the
// rest is kept as typed. "" unless the result is an http or https address.
std::string customURL(std::string_view pattern, std::string_view sym);

}  // namespace tw
