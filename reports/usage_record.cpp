#include "reports/usage_record.h"

#include <cctype>

#include "reports/version.h"

namespace tw {
namespace {

std::string cutBytes(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

bool endsToken(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == '"' || c == '\'' || c == ','; }

Json list(const std::set<std::string>& names) {
  Json out = Json::array();
  for (const auto& n : names) out.push_back(n);
  return out;
}

}  // namespace

std::string reportableMessage(const std::string& whole) {
  // Only the start is ever sent; looking at more would only cost time.
  const std::string msg = cutBytes(whole, 4096);
  std::string out;
  size_t i = 0;
  while (i < msg.size()) {
    const bool tokenStart = i == 0 || endsToken(msg[i - 1]) || msg[i - 1] == '(' || msg[i - 1] == '=';
    size_t end = i;
    while (end < msg.size() && !endsToken(msg[end])) ++end;
    const std::string token = msg.substr(i, end - i);
    if (tokenStart && token.find("://") != std::string::npos) {
      out += "<address>";
      i = end;
    } else if (tokenStart && (token.size() > 1 && (token[0] == '/' || token[0] == '~')) &&
               token.find('/', 1) != std::string::npos) {
      out += "<path>";
      i = end;
    } else if (tokenStart && token.size() > 2 && std::isalpha(static_cast<unsigned char>(token[0])) &&
               token[1] == ':' && (token[2] == '\\' || token[2] == '/')) {
      out += "<path>";  // a drive path
      i = end;
    } else {
      out += msg[i++];
    }
  }
  return cutBytes(out, 300);
}

Json usageRecord(const UsageFacts& f) {
  Json r = Json::object();
  r["conns"] = list(f.conns);
  r["day"] = f.day;
  r["decks"] = f.decks;
  r["feats"] = list(f.feats);
  r["id"] = f.id;
  r["kind"] = "day";
  r["lines"] = f.lines;
  r["up"] = f.up;
  r["v"] = versionNumber();
  return r;
}

Json errorRecord(const std::string& id, const std::string& msg) {
  Json r = Json::object();
  r["id"] = id;
  r["kind"] = "error";
  r["msg"] = cutBytes(msg, 300);
  r["v"] = versionNumber();
  return r;
}

}  // namespace tw
