#include "market/exchange_table.h"

#include <cctype>

namespace tw {

void to_json(Json& j, const Exchange& e) {
  j = Json::object();
  j["id"] = e.ID;
  j["name"] = e.Name;
  j["region"] = e.Region;
  j["live"] = e.Live;
}

const std::vector<Exchange>& exchangeTable() {
  static const std::vector<Exchange> table = {
      {"binance", "Binance", "Global", true},
      {"okx", "OKX", "Global", true},
      {"bybit", "Bybit", "Global", true},
      {"bitget", "Bitget", "Global", true},
      {"kucoin", "KuCoin", "Global", true},
      {"gate", "Gate", "Global", true},
      {"mexc", "MEXC", "Global", true},
      {"htx", "HTX", "Global", true},
      {"cryptocom", "Crypto.com", "Global", true},
      {"bitfinex", "Bitfinex", "Global", true},
      {"coinbase", "Coinbase", "Americas", true},
      {"kraken", "Kraken", "Americas", true},
      {"binanceus", "Binance.US", "Americas", true},
      {"gemini", "Gemini", "Americas", true},
      {"mercado", "Mercado Bitcoin", "Americas", true},
      {"bitstamp", "Bitstamp", "Europe", true},
      {"bitvavo", "Bitvavo", "Europe", true},
      {"upbit", "Upbit", "Asia", true},
      {"bithumb", "Bithumb", "Asia", true},
      {"coinone", "Coinone", "Asia", true},
      {"bitflyer", "bitFlyer", "Asia", true},
      {"coincheck", "Coincheck", "Asia", true},
      {"bitbank", "bitbank", "Asia", true},
      {"indodax", "Indodax", "Asia", true},
      {"btcturk", "BtcTurk", "Middle East & Africa", true},
  };
  return table;
}

const std::vector<Exchange>& requestTable() {
  static const std::vector<Exchange> table = [] {
    struct Group {
      const char* region;
      std::vector<std::pair<const char*, const char*>> rows;
    };
    const std::vector<Group> groups = {
        {"Americas", {{"bitso", "Bitso"}, {"ndax", "NDAX"}, {"foxbit", "Foxbit"}, {"okxus", "OKX US"}}},
        {"Europe",
         {{"revolutx", "Revolut X"}, {"coinmate", "Coinmate"}, {"onetrading", "One Trading"}, {"paymium", "Paymium"},
          {"bybiteu", "Bybit EU"}, {"gateeu", "Gate EU"}, {"whitebit", "WhiteBIT"}}},
        {"", {{"bitpanda", ""}}},  // listed with an empty name and region, so never shown
        {"Asia",
         {{"zaif", "Zaif"}, {"btcbox", "BTCBOX"}, {"bittrade", "BitTrade"}, {"bitopro", "BitoPro"},
          {"coinsph", "Coins.ph"}, {"tokocrypto", "Tokocrypto"}, {"bybitid", "Bybit Indonesia"}, {"zebpay", "ZebPay"},
          {"bitbns", "Bitbns"}, {"mudrex", "Mudrex"}, {"hashkey", "HashKey"}, {"btcmarkets", "BTC Markets"},
          {"independentreserve", "Independent Reserve"}, {"coinspot", "CoinSpot"}}},
        {"Middle East & Africa", {{"bit2c", "Bit2C"}, {"luno", "Luno"}}},
        {"Global",
         {{"bingx", "BingX"}, {"bitrue", "Bitrue"}, {"lbank", "LBank"}, {"xt", "XT.com"}, {"phemex", "Phemex"},
          {"poloniex", "Poloniex"}, {"hitbtc", "HitBTC"}, {"bigone", "BigONE"}, {"digifinex", "DigiFinex"},
          {"woo", "WOO X"}, {"blofin", "BloFin"}, {"btse", "BTSE"}, {"cex", "CEX.IO"}, {"latoken", "LATOKEN"},
          {"p2b", "P2B"}, {"toobit", "Toobit"}, {"weex", "WEEX"}, {"deepcoin", "Deepcoin"}, {"bequant", "Bequant"},
          {"backpack", "Backpack"}, {"bullish", "Bullish"}, {"blockchaincom", "Blockchain.com"},
          {"cryptomus", "Cryptomus"}}},
    };
    std::vector<Exchange> out;
    for (const auto& g : groups)
      for (const auto& [id, name] : g.rows) out.push_back({id, name, g.region, false});
    return out;
  }();
  return table;
}

std::vector<Exchange> Exchanges() {
  std::vector<Exchange> out = exchangeTable();
  for (const auto& e : requestTable())
    if (!e.Name.empty()) out.push_back(e);
  return out;
}

namespace {

std::string normalise(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '.' || c == ' ') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

}  // namespace

std::string exchangeID(std::string_view text) {
  std::string want = normalise(text);
  for (const auto& e : exchangeTable())
    if (normalise(e.Name) == want || e.ID == want) return e.ID;
  return "";
}

std::string exchangeName(std::string_view id) {
  for (const auto& e : exchangeTable())
    if (e.ID == id) return e.Name;
  return std::string(id);
}

ExKey splitExKey(std::string_view key) {
  ExKey out;
  if (key.substr(0, 2) != "x:") return out;
  std::string_view rest = key.substr(2);
  auto colon = rest.find(':');
  if (colon == std::string_view::npos) return out;
  std::string_view head = rest.substr(0, colon), base = rest.substr(colon + 1);
  auto slash = head.find('/');
  if (slash == std::string_view::npos) return out;
  out.id = std::string(head.substr(0, slash));
  out.quote = std::string(head.substr(slash + 1));
  out.base = std::string(base);
  out.ok = !out.id.empty() && !out.quote.empty() && !out.base.empty();
  return out;
}

}  // namespace tw
