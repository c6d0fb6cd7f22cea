#pragma once
// The page side of the bridge, as both shells read it: a page posts
// {"id", "call", "args", "token"} as JSON text; the answer is {"id",
// "result"} or {"id", "error"}; events go out as {"event", "data"}.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace tw {

class Registry;

// The longest message a page may send, the same as every WebSocket of the
// program takes: far above any call's arguments (a studio document is a few
// hundred KiB), and small enough that reading one costs little.
inline constexpr size_t kMaxBridgeMessage = size_t{16} << 20;

struct BridgeCall {
  Json id;
  std::string call;
  Json args;
};

// What a page's message asks of the back end.
struct PageMessage {
  enum class Kind {
    Call,        // call: to run on the registry
    Unreadable,  // the window's page sent it with an id, but it cannot be read: answer with error at once
    Unanswerable,  // the window's page sent it, but no id can be read in it: only the log can tell
    Foreign,       // not the window's own page (no token, or another): not answered, not logged
  };
  Kind kind = Kind::Foreign;
  BridgeCall call;    // Call; for Unreadable the id (and the operation's name when it could be read)
  std::string error;  // Unreadable, Unanswerable: why
};

PageMessage readPageMessage(std::string_view text, const std::string& token,
                            size_t maxBytes = kMaxBridgeMessage);

// Runs the call on the registry; an exception becomes the error and goes to onPanic.
Json answerBridgeCall(const BridgeCall& call, Registry* registry,
                      const std::function<void(const std::string&)>& onPanic);

// The answer to a message that could not be read.
Json refusalOf(const PageMessage& message);

Json bridgeEvent(const std::string& event, const Json& data);

// A fresh token for one window's page: 32 hex digits from the system's random source.
std::string newBridgeToken();

// A member of a JSON object's top level, read from a text that may be broken
// elsewhere (a bad string or number in another member, cut off, trailing
// text): a number, or a string that is valid JSON; nullopt when there is
// none such. Lets a bridge answer a message that cannot be read as a whole.
std::optional<Json> memberOfBrokenObject(std::string_view text, std::string_view key);

}  // namespace tw
