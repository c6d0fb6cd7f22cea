#include "market/tables.h"

namespace tw {

const std::map<std::string, std::string, std::less<>>& coinNames() {
  static const std::map<std::string, std::string, std::less<>> names = {
      {"BTC", "Bitcoin"},    {"ETH", "Ethereum"},  {"SOL", "Solana"},        {"XRP", "XRP"},
      {"BNB", "BNB"},        {"DOGE", "Dogecoin"}, {"ADA", "Cardano"},       {"NEAR", "NEAR"},
      {"AVAX", "Avalanche"}, {"TRX", "TRON"},      {"LINK", "Chainlink"},    {"DOT", "Polkadot"},
      {"ATOM", "Cosmos"},    {"UNI", "Uniswap"},   {"AAVE", "Aave"},         {"PYUSD", "PayPal USD"},
      {"APT", "Aptos"},      {"ARB", "Arbitrum"},  {"OP", "Optimism"},       {"SUI", "Sui"},
      {"PEPE", "Pepe"},      {"USDT", "Tether"},   {"DAI", "Dai"},           {"XLM", "Stellar"},
      {"FET", "Fetch.ai"},   {"RENDER", "Render"}, {"IMX", "Immutable"},     {"ONDO", "Ondo"},
      {"LTC", "Litecoin"},   {"BCH", "Bitcoin Cash"}, {"SHIB", "Shiba Inu"}, {"HBAR", "Hedera"},
  };
  return names;
}

std::string coinName(std::string_view coin) {
  auto& names = coinNames();
  auto it = names.find(coin);
  return it == names.end() ? std::string() : it->second;
}

const std::vector<std::string>& sampleCoins() {
  static const std::vector<std::string> coins = {"BTC", "ETH", "SOL", "XRP", "BNB",
                                                 "DOGE", "ADA", "LINK", "AVAX", "DOT"};
  return coins;
}

const std::vector<IndexInfo>& indexTable() {
  static const std::vector<IndexInfo> rows = {
      {"SPX", "S&P 500", "US", "S&P 500", "SP:SPX", "^GSPC"},
      {"NDX", "NASDAQ 100", "US", "Nasdaq 100", "NASDAQ:NDX", "^NDX"},
      {"DOW", "DOW JONES", "US", "Dow Jones Industrial Average", "DJ:DJI", "^DJI"},
      {"VIX", "VIX", "US", "CBOE Volatility Index", "TVC:VIX", "^VIX"},
      {"US10Y", "US 10Y", "%", "US 10-year Treasury yield", "TVC:US10Y", "^TNX"},
      {"DXY", "DXY", "USD", "US dollar index", "TVC:DXY", "DX-Y.NYB"},
      {"GOLD", "GOLD", "$/oz", "Gold futures · COMEX", "COMEX:GC1!", "GC=F"},
      {"OIL", "OIL", "WTI $/bbl", "WTI crude oil futures · NYMEX", "NYMEX:CL1!", "CL=F"},
      {"KOSPI", "KOSPI", "KR", "Korea Composite Stock Price Index", "KRX:KOSPI", "^KS11"},
      {"NIKKEI", "NIKKEI 225", "JP", "Nikkei 225", "TVC:NI225", "^N225"},
  };
  return rows;
}

const IndexInfo* findIndex(std::string_view id) {
  for (auto& row : indexTable())
    if (row.id == id) return &row;
  return nullptr;
}

const std::set<std::string, std::less<>>& stablecoins() {
  static const std::set<std::string, std::less<>> coins = {"USDT", "USDC", "DAI",  "PYUSD", "EURC", "GUSD",
                                                           "USDP", "PAX",  "FDUSD", "TUSD", "USDS", "RLUSD",
                                                           "USDE", "GHO",  "LUSD", "FRAX"};
  return coins;
}

bool isStablecoin(std::string_view coin) { return stablecoins().count(coin) > 0; }

}  // namespace tw
