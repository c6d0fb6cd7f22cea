#include "decks/exchange_lookup.h"

#include <utility>

namespace tw {
namespace {

// The polled exchanges: id and display name.
constexpr std::pair<const char*, const char*> kExchanges[] = {
    {"binance", "Binance"},       {"okx", "OKX"},
    {"bybit", "Bybit"},           {"bitget", "Bitget"},
    {"kucoin", "KuCoin"},         {"gate", "Gate"},
    {"mexc", "MEXC"},             {"htx", "HTX"},
    {"cryptocom", "Crypto.com"},  {"bitfinex", "Bitfinex"},
    {"coinbase", "Coinbase"},     {"kraken", "Kraken"},
    {"binanceus", "Binance.US"},  {"gemini", "Gemini"},
    {"mercado", "Mercado Bitcoin"}, {"bitstamp", "Bitstamp"},
    {"bitvavo", "Bitvavo"},       {"upbit", "Upbit"},
    {"bithumb", "Bithumb"},       {"coinone", "Coinone"},
    {"bitflyer", "bitFlyer"},     {"coincheck", "Coincheck"},
    {"bitbank", "bitbank"},       {"indodax", "Indodax"},
    {"btcturk", "BtcTurk"},
};

// Without full stops and spaces, lower case.
std::string normalise(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '.' || c == ' ') continue;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

}  // namespace

std::string exchangeIdForDecks(std::string_view nameOrId) {
  std::string want = normalise(nameOrId);
  for (const auto& [id, name] : kExchanges)
    if (normalise(name) == want || want == id) return id;
  return {};
}

}  // namespace tw
