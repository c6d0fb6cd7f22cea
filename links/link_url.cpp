#include "links/link_url.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/url_escape.h"
#include "market/tables.h"
#include "platform/shell.h"

namespace tw {
namespace {

// The sites' pages; the paths after these are fixed by the link forms below.
constexpr std::string_view kTradingViewChart = "https://www.tradingview.com/chart/?symbol=";
constexpr std::string_view kCoinGeckoCoin = "https://www.coingecko.com/en/coins/";
constexpr std::string_view kBinanceTrade = "https://www.binance.com/en/trade/";
constexpr std::string_view kCoinbaseTrade = "https://www.coinbase.com/advanced-trade/spot/";
constexpr std::string_view kYahooQuote = "https://finance.yahoo.com/quote/";

std::string cat(std::string_view a, std::string_view b) {
  std::string out(a);
  out += b;
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The TradingView symbol of a quote; "" for an index outside the table.
std::string tradingViewSymbol(const Quote& q) {
  if (q.Kind == "index") {
    const IndexInfo* row = findIndex(q.Sym);
    return row ? row->tradingView : std::string();
  }
  if (q.Kind == "stock") {
    if (q.Ex == "KRX" || q.Ex == "NYSE" || q.Ex == "AMEX") return q.Ex + ":" + q.Sym;
    return "NASDAQ:" + q.Sym;
  }
  if (q.Ex == "Binance") return "BINANCE:" + q.Sym + "USDT";
  return "COINBASE:" + q.Sym + "USD";
}

}  // namespace

LinkChoice linkFor(const LinkSettings& s, std::string_view kind) {
  if (kind == "index") return {s.index, s.indexURL};
  if (kind == "stock") return {s.stock, s.stockURL};
  return {s.crypto, s.cryptoURL};
}

std::string coinPageId(std::string_view sym) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> coins = {{
      {"BTC", "bitcoin"},
      {"ETH", "ethereum"},
      {"SOL", "solana"},
      {"XRP", "ripple"},
      {"BNB", "binancecoin"},
      {"DOGE", "dogecoin"},
      {"ADA", "cardano"},
      {"LINK", "chainlink"},
      {"AVAX", "avalanche-2"},
      {"DOT", "polkadot"},
  }};
  for (auto& [coin, id] : coins)
    if (coin == sym) return std::string(id);
  return "";
}

std::string customURL(std::string_view pattern, std::string_view sym) {
  static constexpr std::string_view upper = "{SYM}", low = "{sym}";
  const std::string asTyped = escapePathSegment(sym), lowered = escapePathSegment(lower(sym));
  // One pass over the pattern, so nothing that was put in is looked at again.
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern.substr(i, upper.size()) == upper) {
      out += asTyped;
      i += upper.size();
    } else if (pattern.substr(i, low.size()) == low) {
      out += lowered;
      i += low.size();
    } else if (size_t n = addressBlankAt(pattern, i)) {
      // A space or line end typed into the address travels escaped, as a
      // browser would send it.
      for (size_t k = 0; k < n; ++k) out += fmt::format("%{:02X}", static_cast<unsigned char>(pattern[i + k]));
      i += n;
    } else {
      out += pattern[i++];
    }
  }
  return isWebAddress(out) ? out : std::string();
}

std::string linkURL(std::string_view target, std::string_view custom, const Quote& q) {
  // Headlines open their article from the bar; they have no chart.
  if (q.Kind == "news") return "";
  if (target == "tradingview") {
    std::string sym = tradingViewSymbol(q);
    return sym.empty() ? std::string() : cat(kTradingViewChart, escapeQueryValue(sym));
  }
  if (target == "coingecko") {
    std::string id = coinPageId(q.Sym);
    return id.empty() ? std::string() : cat(kCoinGeckoCoin, id);
  }
  // The symbol comes from a deck or a market list: it is escaped wherever it
  // goes into an address, so it can never add to the address what it names.
  if (target == "exchange") {
    if (q.Ex == "Binance") return cat(kBinanceTrade, escapePathSegment(q.Sym + "_USDT"));
    return cat(kCoinbaseTrade, escapePathSegment(q.Sym + "-USD"));
  }
  if (target == "yahoo") {
    if (q.Kind == "stock" && q.Ex == "KRX") return cat(kYahooQuote, escapePathSegment(q.Sym) + ".KS");
    const IndexInfo* row = findIndex(q.Sym);
    return cat(kYahooQuote, escapePathSegment(row ? row->yahoo : q.Sym));
  }
  if (target == "custom") return custom.empty() ? std::string() : customURL(custom, q.Sym);
  return "";
}

}  // namespace tw
