// libFuzzer entry point for the page bridge: one message from a page, read
// by the program's reader (with the window's token "tok") and by the
// harness's. Whatever the message, a call is either read whole, within the
// limits, or refused with an answer under its id when that can be read; the
// answers are messages a page can read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/page_bridge.h"
#include "tools/harness/bridge_protocol.h"

namespace {

// Small, so that the inputs (at most 64 KiB) reach the size limit too.
constexpr size_t kCap = 16 * 1024;

void mustRead(const std::string& text) {
  if (tw::parseJson(text).is_discarded()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  tw::PageMessage m = tw::readPageMessage(text, "tok", kCap);
  switch (m.kind) {
    case tw::PageMessage::Kind::Call:
      // Only what is within the limits is read whole, and it writes out again.
      if (tw::jsonBeyondLimits(text, kCap)) __builtin_trap();
      mustRead(m.call.args.dump(-1, ' ', false, tw::Json::error_handler_t::replace));
      break;
    case tw::PageMessage::Kind::Unreadable: {
      tw::Json answer = tw::refusalOf(m);
      if (!answer["error"].is_string()) __builtin_trap();
      mustRead(answer.dump(-1, ' ', false, tw::Json::error_handler_t::replace));
      break;
    }
    case tw::PageMessage::Kind::Unanswerable:
    case tw::PageMessage::Kind::Foreign:
      break;
  }

  auto h = tw::harness::parseClientMessage(text, kCap);
  if (h.kind == tw::harness::ClientMessage::Kind::Call && !h.args.is_array()) __builtin_trap();
  // A message the program answers at once, the harness answers too, under the same id.
  if (m.kind == tw::PageMessage::Kind::Unreadable && m.call.id.is_number_integer() &&
      (h.kind != tw::harness::ClientMessage::Kind::Invalid || h.id != m.call.id))
    __builtin_trap();
  if (h.kind == tw::harness::ClientMessage::Kind::Invalid && !h.id.is_null()) {
    std::string answer = tw::harness::answerMessage(h.id, tw::fail(h.error));
    mustRead(answer);
  }
  return 0;
}
