#pragma once
// Built-in tables shared across the program: coin names, the sample coins,
// the market indexes and the stablecoins.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// 32 well-known coins by symbol → name; names new coin quotes and market rows.
const std::map<std::string, std::string, std::less<>>& coinNames();
// The name of coin in coinNames, or "" when it is not there.
std::string coinName(std::string_view coin);

// The ten sample coins, in display order.
const std::vector<std::string>& sampleCoins();

struct IndexInfo {
  std::string id;           // Sym of the quote, text after "i:"
  std::string label;        // Disp
  std::string tag;          // Tag
  std::string name;         // Name
  std::string tradingView;  // chart symbol of the TradingView link
  std::string yahoo;        // Yahoo Finance symbol
};
// The ten market indexes, in order.
const std::vector<IndexInfo>& indexTable();
// The row of id, or nullptr.
const IndexInfo* findIndex(std::string_view id);

// The 16 stablecoin symbols.
const std::set<std::string, std::less<>>& stablecoins();
bool isStablecoin(std::string_view coin);

}  // namespace tw
