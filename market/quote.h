#pragma once
// One instrument's quote as the pages receive it, and the quote keys that
// address every price in the program.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace tw {

struct Quote {
  int64_t Line = 0;   // 1-based bar line; 0 in the store
  std::string Kind;   // "crypto", "index", "stock", "news"; "" when unknown
  std::string Sym;    // coin base symbol, index id, stock symbol or headline id
  std::string Disp;   // display label when it differs from Sym
  std::string Tag;    // small tag beside the label
  std::string Name;   // long name
  double Price = 0;
  double Open = 0;    // reference price of the change
  double High = 0;
  double Low = 0;
  double Vol = 0;
  double Chg = 0;     // percent against Open
  std::string Ex;     // where the price came from
  std::string Ccy;    // quote currency
  int64_t Ts = 0;     // last update, Unix milliseconds
  bool Pin = false;   // on its line only because an alert watches it

  bool operator==(const Quote&) const = default;
};

// JSON form: keys in field order; "pin" only when true.
void to_json(Json& j, const Quote& q);
void from_json(const Json& j, Quote& q);

// ---- quote keys ----
// "c:" + coin, "x:" + exchange id + "/" + quote currency + ":" + base,
// "i:" + index id, "s:" + stock symbol, "n:" + headline id. A key without one
// of these prefixes names a coin by its whole text (BTC is c:BTC).
inline constexpr std::string_view kCoinPrefix = "c:";
inline constexpr std::string_view kExchangePrefix = "x:";
inline constexpr std::string_view kIndexPrefix = "i:";
inline constexpr std::string_view kStockPrefix = "s:";
inline constexpr std::string_view kNewsPrefix = "n:";

enum class KeyKind { Coin, Exchange, Index, Stock, News };

struct KeyParts {
  KeyKind kind;
  // The map key the quote lives under: the text after the prefix, the whole
  // key for "x:" keys and for keys without a known prefix.
  std::string_view name;
};
KeyParts splitKey(std::string_view key);

inline std::string coinKey(std::string_view coin) { return std::string(kCoinPrefix) + std::string(coin); }
inline std::string indexKey(std::string_view id) { return std::string(kIndexPrefix) + std::string(id); }
inline std::string stockKey(std::string_view sym) { return std::string(kStockPrefix) + std::string(sym); }
inline std::string newsKey(std::string_view id) { return std::string(kNewsPrefix) + std::string(id); }
// "x:" + exchange id + "/" + quote currency + ":" + base.
std::string exchangeKey(std::string_view exchangeId, std::string_view quoteCcy, std::string_view base);

// The text after the last ":" of a key, the whole key when it has none.
std::string_view symOfKey(std::string_view key);

}  // namespace tw
