#include "channels/channel_config.h"

#include "platform/json.h"

namespace tw {

std::string channelOf(std::string_view choice) {
  struct Prefix {
    std::string_view begins;
    const char* channel;
  };
  static constexpr Prefix prefixes[] = {
      {"Telegram", "telegram"}, {"Discord", "discord"}, {"Slack", "slack"}, {"Webhook", "webhook"}, {"Email", "email"},
  };
  for (const Prefix& p : prefixes)
    if (choice.substr(0, p.begins.size()) == p.begins) return p.channel;
  return "";
}

std::string channelTarget(const std::string& name) { return "Tickwell/channel/" + name; }

std::string encodeChannelCfg(const ChannelCfg& cfg) {
  Json j = Json::object();
  j["a"] = cfg.a;
  j["b"] = cfg.b;
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<ChannelCfg> parseChannelCfg(const std::string& text) {
  Json j = parseJson(text);
  if (!j.is_object()) return std::nullopt;
  ChannelCfg cfg;
  for (auto [key, field] : {std::pair{"a", &cfg.a}, std::pair{"b", &cfg.b}}) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return cfg;
}

std::string channelHint(const std::string& name, const ChannelCfg& cfg) {
  std::string hint = name == "telegram" ? "chat " + cfg.b : cfg.a;
  if (hint.size() > 14) hint = "\xE2\x80\xA6" + hint.substr(hint.size() - 10);  // "…"
  return hint;
}

}  // namespace tw
