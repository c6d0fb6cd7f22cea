#pragma once
// One alert of a deck, carried inside the deck's published line. The deck
// model keeps and stores every field; the alert evaluation reads them.
#include <cstdint>
#include <string>

#include "platform/json.h"

namespace tw {

struct AlertRule {
  std::string Who;    // watched symbol (text after the last ":" of a key); "*" or "" = every symbol of the line
  std::string C;      // condition code: "up", "dn", "chg", "chgo", "amt"
  double V = 0;       // threshold
  int64_t Grade = 0;  // 1, 2 or 3
  std::string Freq;   // "Only once", "Once per 15 min", ...
  std::string Ch;     // delivery choice
  std::string Exp;    // expiry: "Never", "After 1 day", "After 1 week", "On a date"
  std::string Until;  // local date for "On a date", YYYY-MM-DD
  int64_t Made = 0;   // creation time, Unix milliseconds
  std::string ID;     // stable identity; may be empty
  bool Off = false;   // switched off

  bool operator==(const AlertRule&) const = default;
};

void to_json(Json& j, const AlertRule& a);
void from_json(const Json& j, AlertRule& a);

}  // namespace tw
