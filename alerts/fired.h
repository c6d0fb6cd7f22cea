#pragma once
// One fired alert: the data of the "alert" event, one line of "alerts.jsonl"
// and what a delivery channel sends.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace tw {

struct Fired {
  std::string Time;  // firing time, RFC 3339, local zone
  std::string Key;   // the alert key
  int64_t Line = 0;  // 1-based position of the bar line in the layout
  std::string Mk;    // the deck's market code
  std::string Ccy;   // the quote's currency
  std::string Deck;  // the deck's name
  std::string Sym;
  double Price = 0;
  double Chg = 0;      // change in percent
  std::string Cond;    // the rule's condition code
  double Value = 0;    // the rule's threshold
  int64_t Grade = 0;   // effective grade 1–3
  std::string Text;    // the alert text
  std::string Ch;      // the rule's delivery choice
  std::string Sent;    // "" until a channel send: "ok" or the send's error
  std::string Act;     // actions after the quiet-hours reduction
  bool Quiet = false;  // quiet hours reduced this alert

  bool operator==(const Fired&) const = default;
};

// Members in field order, under the keys "time", "key", "line", ...
void to_json(Json& j, const Fired& f);
// Absent members and nulls keep their zero value; a member of the wrong type,
// or something other than an object, throws.
void from_json(const Json& j, Fired& f);

// One line of the alert log read back; nullopt when it is not a record.
std::optional<Fired> parseFired(std::string_view line);

}  // namespace tw
