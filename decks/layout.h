#pragma once
// The bars' line layout: which lines the bars show, with which quote keys, on
// which bar and in which of the six line styles. makeLayout is the one place
// that turns the published decks into it.
#include <functional>
#include <string>
#include <vector>

#include "decks/line_info.h"
#include "decks/studio_line.h"
#include "market/market_row.h"

namespace tw {

// The headline picker: "n:" keys of the feeds' headlines, newest first,
// already filtered by the comma-separated keywords.
using NewsKeys = std::function<std::vector<std::string>(const std::vector<NewsFeed>& feeds, const std::string& kw)>;

// The layout of these lines (sorted here by slot, in place) given the market
// rows that rule components rank, whether a broker connection allows stock
// lines, and the headline picker (none: no news lines).
std::vector<LineInfo> makeLayout(std::vector<StudioLine>& lines, const std::vector<MarketRow>& rows,
                                 bool stocksAllowed, const NewsKeys& newsKeys);

// The coins of the layout's "c:" keys, each once, in order of first appearance.
std::vector<std::string> layoutCoins(const std::vector<LineInfo>& layout);
// The stocks of the layout's "s:" keys, each once, named from the lines that list them.
std::vector<StockSym> layoutStocks(const std::vector<LineInfo>& layout, const std::vector<StudioLine>& lines);

// The label of the built-in line shown when no deck yields a line.
inline constexpr const char* kSampleLineName = "Sample crypto";

}  // namespace tw
