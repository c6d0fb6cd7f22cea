#include "tools/harness/bridge_protocol.h"

namespace tw::harness {

ClientMessage parseClientMessage(std::string_view text, size_t maxBytes) {
  ClientMessage m;
  Result<Json> read = readJson(text, maxBytes);
  if (!read || !read->is_object()) {
    m.error = "the message is not a JSON object";
    // A call that cannot be read is still answered when its id can be.
    if (!read) {
      m.error = "the message could not be read: " + read.error();
      if (auto id = memberOfBrokenObject(text, "id"); id && id->is_number_integer()) m.id = *id;
      auto name = memberOfBrokenObject(text, "call");
      if (name && name->is_string() && !name->get_ref<const std::string&>().empty() &&
          name->get_ref<const std::string&>().size() <= 64)
        m.error = name->get<std::string>() + ": " + m.error;
    }
    return m;
  }
  Json& doc = read.value();
  if (auto it = doc.find("id"); it != doc.end()) m.id = *it;
  if (auto it = doc.find("call"); it != doc.end()) {
    if (!it->is_string() || it->get<std::string>().empty()) {
      m.error = "\"call\" must name an operation";
      return m;
    }
    if (!m.id.is_number_integer()) {
      m.error = "a call needs a whole-number \"id\"";
      return m;
    }
    m.name = it->get<std::string>();
    if (auto a = doc.find("args"); a != doc.end() && !a->is_null()) {
      if (!a->is_array()) {
        m.error = m.name + ": arguments must be a list";
        return m;
      }
      m.args = std::move(*a);
    }
    m.kind = ClientMessage::Kind::Call;
    return m;
  }
  if (auto it = doc.find("window"); it != doc.end()) {
    if (!it->is_string() || it->get<std::string>().empty()) {
      m.error = "\"window\" must name a window";
      return m;
    }
    m.name = it->get<std::string>();
    m.kind = ClientMessage::Kind::Window;
    return m;
  }
  m.error = "the message is neither a call nor a window";
  return m;
}

std::string answerMessage(const Json& id, const Result<Json>& outcome) {
  Json msg = Json::object();
  msg["id"] = id;
  if (outcome.ok())
    msg["result"] = outcome.value();
  else
    msg["error"] = outcome.error();
  // Invalid UTF-8 from outside must not take the harness down.
  return msg.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string eventMessage(const std::string& event, const Json& data) {
  Json msg = Json::object();
  msg["event"] = event;
  msg["data"] = data;
  return msg.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool eventReaches(const std::string& target, const std::optional<std::string>& pageWindow) {
  return target.empty() || !pageWindow || *pageWindow == target;
}

}  // namespace tw::harness
