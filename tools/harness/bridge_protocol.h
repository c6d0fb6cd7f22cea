#pragma once
// The messages of the harness's page bridge, as the pages' bridge module
// speaks them over the WebSocket:
//   page → harness  {"id": N, "call": "Name", "args": [...]}   a bound call
//                   {"window": "NAME"}                         which window the page is
//   harness → page  {"id": N, "result": value} or {"id": N, "error": "text"}
//                   {"event": "name", "data": value}
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "platform/page_bridge.h"
#include "platform/result.h"

namespace tw::harness {

struct ClientMessage {
  enum class Kind { Call, Window, Invalid };
  Kind kind = Kind::Invalid;
  Json id;           // the call's id as sent (null when the message had none)
  std::string name;  // the operation (Call) or the window (Window)
  Json args = Json::array();
  std::string error;  // why the message is Invalid
};

// A message larger than maxBytes is Invalid, with its id when that can be read.
ClientMessage parseClientMessage(std::string_view text, size_t maxBytes = kMaxBridgeMessage);

std::string answerMessage(const Json& id, const Result<Json>& outcome);
std::string eventMessage(const std::string& event, const Json& data);

// Whether an event sent to target ("" for every window) reaches a page that
// named its window (nullopt: a page that never did, which hears everything).
bool eventReaches(const std::string& target, const std::optional<std::string>& pageWindow);

}  // namespace tw::harness
