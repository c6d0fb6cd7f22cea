#pragma once
// Where the card's button can take the user, per kind of instrument: the
// ordered list of targets with the labels the settings page and the button show.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"

namespace tw {

struct LinkTarget {
  std::string target;  // "tradingview", "coingecko", "exchange", "yahoo", "custom", "hts"
  std::string label;   // "TradingView chart"
};

struct LinkKind {
  std::string kind;  // "crypto", "index", "stock"
  std::vector<LinkTarget> targets;
};

// The three kinds, each with its targets in display order.
const std::vector<LinkKind>& linkTargets();
// The table as the pages get it: kind → list of [target, label].
Json linkTargetsJson();
// The label of target in kind's list; nullptr when the kind or target is not there.
const std::string* targetLabel(std::string_view kind, std::string_view target);

}  // namespace tw
