#pragma once
// The exchanges the program polls (the exchange table) and those that can
// only be requested (the request table), with their lookups and the "x:" key
// form of one exchange's market.
#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"

namespace tw {

// An exchange as listed to the pages.
struct Exchange {
  std::string ID;      // the client library's lower-case id
  std::string Name;    // display name
  std::string Region;
  bool Live = false;   // true when the program can poll it

  bool operator==(const Exchange&) const = default;
};
void to_json(Json& j, const Exchange& e);

// The 25 polled exchanges, in order (all Live).
const std::vector<Exchange>& exchangeTable();
// The exchanges that can only be requested, in order (none Live); one row has an empty name.
const std::vector<Exchange>& requestTable();

// The exchange table followed by the named rows of the request table.
std::vector<Exchange> Exchanges();

// The ID of the first row of the exchange table whose name, without full
// stops and spaces and lower-cased, equals text normalised the same way, or
// whose ID equals it; "" when none.
std::string exchangeID(std::string_view text);

// The display name of id from the exchange table; id itself when absent.
std::string exchangeName(std::string_view id);

// "x:" + exchange id + "/" + quote currency + ":" + base, cut into its parts.
struct ExKey {
  std::string id, quote, base;
  bool ok = false;
};
ExKey splitExKey(std::string_view key);

}  // namespace tw
