#include "links/link_targets.h"

namespace tw {

const std::vector<LinkKind>& linkTargets() {
  static const std::vector<LinkKind> table = {
      {"crypto",
       {{"tradingview", "TradingView chart"},
        {"coingecko", "CoinGecko"},
        {"exchange", "The exchange's trade page"},
        {"custom", "My own address"},
        {"hts", "My HTS / trading program"}}},
      {"index",
       {{"tradingview", "TradingView chart"},
        {"yahoo", "Yahoo Finance"},
        {"custom", "My own address"},
        {"hts", "My HTS / trading program"}}},
      {"stock",
       {{"tradingview", "TradingView chart"},
        {"yahoo", "Yahoo Finance"},
        {"custom", "My own address"},
        {"hts", "My HTS / trading program"}}},
  };
  return table;
}

Json linkTargetsJson() {
  Json out = Json::object();
  for (const auto& k : linkTargets()) {
    Json list = Json::array();
    for (const auto& t : k.targets) list.push_back(Json::array({t.target, t.label}));
    out[k.kind] = std::move(list);
  }
  return out;
}

const std::string* targetLabel(std::string_view kind, std::string_view target) {
  for (const auto& k : linkTargets()) {
    if (k.kind != kind) continue;
    for (const auto& t : k.targets)
      if (t.target == target) return &t.label;
  }
  return nullptr;
}

}  // namespace tw
