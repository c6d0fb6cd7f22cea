#include "platform/page_bridge.h"

#include <random>

#include "platform/registry.h"
#include "platform/secure_random.h"

namespace tw {

namespace {

bool carriesToken(const Json* carried, const std::string& token) {
  return carried != nullptr && carried->is_string() && !token.empty() &&
         carried->get_ref<const std::string&>() == token;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// The end (one past the closing quote) of the string that starts at i, or npos.
size_t stringEnd(std::string_view text, size_t i) {
  for (++i; i < text.size(); ++i) {
    if (text[i] == '\\')
      ++i;
    else if (text[i] == '"')
      return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::optional<Json> memberOfBrokenObject(std::string_view text, std::string_view key) {
  size_t i = skipSpace(text, 0);
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  int depth = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '"') {
      size_t end = stringEnd(text, i);
      if (end == std::string_view::npos) return std::nullopt;  // cut off inside a string
      std::string_view name = text.substr(i + 1, end - i - 2);
      size_t colon = skipSpace(text, end);
      i = end;
      if (depth != 1 || colon >= text.size() || text[colon] != ':' || name != key) continue;
      // The member asked for: its value, when it is a number or a string.
      size_t v = skipSpace(text, colon + 1);
      if (v >= text.size()) return std::nullopt;
      size_t vEnd = v;
      if (text[v] == '"') {
        vEnd = stringEnd(text, v);
        if (vEnd == std::string_view::npos) return std::nullopt;
      } else {
        while (vEnd < text.size() && std::string_view("+-.0123456789eE").find(text[vEnd]) != std::string_view::npos)
          ++vEnd;
      }
      // Whole only when the member ends there ("5x" or a cut-off "5" is no id).
      size_t after = skipSpace(text, vEnd);
      if (vEnd == v || after >= text.size() || (text[after] != ',' && text[after] != '}')) return std::nullopt;
      Json value = parseJson(text.substr(v, vEnd - v));
      if (value.is_discarded()) return std::nullopt;
      return value;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (--depth <= 0) return std::nullopt;  // the object has ended
    }
    ++i;
  }
  return std::nullopt;
}

PageMessage readPageMessage(std::string_view text, const std::string& token, size_t maxBytes) {
  PageMessage out;
  Result<Json> whole = readJson(text, maxBytes);
  if (whole && whole->is_object()) {
    Json& msg = whole.value();
    auto carried = msg.find("token");
    if (carried == msg.end() || !carriesToken(&*carried, token)) return out;
    if (auto name = msg.find("call"); name != msg.end() && name->is_string()) out.call.call = name->get<std::string>();
    if (!msg.contains("id")) {
      out.kind = PageMessage::Kind::Unanswerable;
      out.error = "a message without an id";
      return out;
    }
    out.kind = PageMessage::Kind::Call;
    out.call.id = std::move(msg["id"]);
    auto args = msg.find("args");
    out.call.args = args == msg.end() ? Json::array() : std::move(*args);
    return out;
  }
  // Not one whole object: who sent it and which call it was, from the parts
  // that can still be read.
  auto carried = memberOfBrokenObject(text, "token");
  if (!carriesToken(carried ? &*carried : nullptr, token)) return out;
  // The operation's name, only to say in the error which call it was.
  auto name = memberOfBrokenObject(text, "call");
  if (name && name->is_string() && name->get_ref<const std::string&>().size() <= 64)
    out.call.call = name->get<std::string>();
  std::string why = whole ? std::string("not a JSON object") : whole.error();
  auto id = memberOfBrokenObject(text, "id");
  if (!id) {
    out.kind = PageMessage::Kind::Unanswerable;
    out.error = "a message without a readable id: " + why;
    return out;
  }
  out.kind = PageMessage::Kind::Unreadable;
  out.call.id = std::move(*id);
  out.error = "the message could not be read: " + why;
  return out;
}

Json refusalOf(const PageMessage& message) {
  Json reply = Json::object();
  reply["id"] = message.call.id;
  reply["error"] = message.call.call.empty() ? message.error : message.call.call + ": " + message.error;
  return reply;
}

Json answerBridgeCall(const BridgeCall& call, Registry* registry,
                      const std::function<void(const std::string&)>& onPanic) {
  Json reply = Json::object();
  reply["id"] = call.id;
  try {
    Result<Json> r = call.call.empty()   ? Result<Json>(fail("no operation named"))
                     : registry == nullptr ? Result<Json>(fail("no operations are bound"))
                                           : registry->call(call.call, call.args);
    if (r)
      reply["result"] = r.value();
    else
      reply["error"] = r.error();
  } catch (const std::exception& e) {
    reply["error"] = std::string(e.what());
    if (onPanic) onPanic(call.call + ": " + e.what());
  } catch (...) {
    reply["error"] = "unknown exception";
    if (onPanic) onPanic(call.call + ": unknown exception");
  }
  return reply;
}

Json bridgeEvent(const std::string& event, const Json& data) {
  Json message = Json::object();
  message["event"] = event;
  message["data"] = data;
  return message;
}

std::string newBridgeToken() {
  unsigned char bytes[16] = {};
  if (!secureRandom(bytes, sizeof bytes)) {
    std::random_device another;  // the system's source by the C++ library's path
    for (auto& b : bytes) b = static_cast<unsigned char>(another());
  }
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) out += {hex[b >> 4], hex[b & 15]};
  return out;
}

}  // namespace tw
