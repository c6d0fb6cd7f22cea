#include "channels/messages.h"

#include <fmt/format.h>

#include <cctype>

#include "alerts/local_time.h"

namespace tw {

namespace {

// The token as one path segment: a character that could end the segment or
// the path ("/", "?", "#", "%") cannot move the request elsewhere. Real
// tokens ("123456:AbC-dE_f") pass unchanged.
std::string pathSegment(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == ':')
      out += static_cast<char>(c);
    else
      out += fmt::format("%{:02X}", c);
  }
  return out;
}

// Slack reads "<...>" as a link or a mention ("<!channel>", "<@U123>") and
// "&" as the start of an entity; its escaping leaves them as text.
std::string slackText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

std::string withoutTrailingSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

std::optional<Outgoing> messageFor(const std::string& name, const ChannelCfg& cfg, const Fired& record,
                                   const std::string& telegramBase) {
  const std::string chat = kBell + record.Text;
  Outgoing out;
  out.body = Json::object();
  if (name == "telegram") {
    out.url = withoutTrailingSlash(telegramBase) + "/bot" + pathSegment(cfg.a) + "/sendMessage";
    out.body["chat_id"] = cfg.b;
    out.body["text"] = chat;
  } else if (name == "discord") {
    out.url = cfg.a;
    out.body["content"] = chat;
    // Symbols and deck names may read "@everyone" or "<@&role>": Discord
    // pings nobody for a message whose allowed mentions parse nothing.
    out.body["allowed_mentions"] = Json{{"parse", Json::array()}};
  } else if (name == "slack") {
    out.url = cfg.a;
    out.body["text"] = slackText(chat);
  } else if (name == "webhook") {
    out.url = cfg.a;
    out.body = record;
  } else {
    return std::nullopt;
  }
  return out;
}

EmailText emailText(const Fired& record, bool bare) {
  if (bare)
    return {"Tickwell \xC2\xB7 an alert fired",
            fmt::format("An alert fired on line {}. Open Tickwell to see which.", record.Line)};
  return {"Tickwell \xC2\xB7 " + record.Sym, kBell + record.Text};
}

Fired testRecord(WallTime now) {
  Fired f;
  f.Time = rfc3339(now);
  f.Sym = "TEST";
  f.Text = "Tickwell test \xE2\x80\x94 alerts will arrive here.";
  return f;
}

Fired emailTestRecord(WallTime now) {
  Fired f = testRecord(now);
  f.Text = "Tickwell test \xE2\x80\x94 email alerts will arrive here.";
  f.Line = 1;
  return f;
}

}  // namespace tw
