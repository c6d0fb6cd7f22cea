#pragma once
// The two records the reports send: the daily usage record and the error
// record. Keys are written in alphabetical order.
#include <set>
#include <string>

#include "platform/json.h"

namespace tw {

// What the daily record says about one day of use.
struct UsageFacts {
  std::string id;       // the install id
  std::string day;      // YYYY-MM-DD, local
  int64_t up = 0;       // minutes run on that day in this run
  int64_t decks = 0;    // decks of the studio document
  int64_t lines = 0;    // layout lines built from the user's decks
  std::set<std::string> feats;  // names of the features in use
  std::set<std::string> conns;  // kinds of connection in use
};

Json usageRecord(const UsageFacts& facts);

// An error record; msg is cut to its first 300 bytes (never inside a character).
Json errorRecord(const std::string& id, const std::string& msg);

// The message as an error record may carry it: web addresses and file paths
// (which can name the user, a folder of theirs or a feed) are replaced by
// "<address>" and "<path>", and it is cut to 300 bytes.
std::string reportableMessage(const std::string& msg);

}  // namespace tw
