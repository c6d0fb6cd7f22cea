#include "market/quote.h"

namespace tw {

void to_json(Json& j, const Quote& q) {
  j = Json{{"line", q.Line}, {"kind", q.Kind}, {"sym", q.Sym},     {"disp", q.Disp}, {"tag", q.Tag},
           {"name", q.Name}, {"price", q.Price}, {"open", q.Open}, {"high", q.High}, {"low", q.Low},
           {"vol", q.Vol},   {"chg", q.Chg},   {"ex", q.Ex},       {"ccy", q.Ccy},   {"ts", q.Ts}};
  if (q.Pin) j["pin"] = true;
}

namespace {
template <typename T>
void readField(const Json& j, const char* key, T& out) {
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return;
  if constexpr (std::is_same_v<T, std::string>) {
    if (it->is_string()) out = it->template get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (it->is_boolean()) out = it->template get<bool>();
  } else {
    if (it->is_number()) out = it->template get<T>();
  }
}
}  // namespace

void from_json(const Json& j, Quote& q) {
  q = Quote{};
  if (!j.is_object()) return;
  readField(j, "line", q.Line);
  readField(j, "kind", q.Kind);
  readField(j, "sym", q.Sym);
  readField(j, "disp", q.Disp);
  readField(j, "tag", q.Tag);
  readField(j, "name", q.Name);
  readField(j, "price", q.Price);
  readField(j, "open", q.Open);
  readField(j, "high", q.High);
  readField(j, "low", q.Low);
  readField(j, "vol", q.Vol);
  readField(j, "chg", q.Chg);
  readField(j, "ex", q.Ex);
  readField(j, "ccy", q.Ccy);
  readField(j, "ts", q.Ts);
  readField(j, "pin", q.Pin);
}

KeyParts splitKey(std::string_view key) {
  if (key.size() >= 2) {
    auto prefix = key.substr(0, 2);
    if (prefix == kCoinPrefix) return {KeyKind::Coin, key.substr(2)};
    if (prefix == kExchangePrefix) return {KeyKind::Exchange, key};
    if (prefix == kIndexPrefix) return {KeyKind::Index, key.substr(2)};
    if (prefix == kStockPrefix) return {KeyKind::Stock, key.substr(2)};
    if (prefix == kNewsPrefix) return {KeyKind::News, key.substr(2)};
  }
  return {KeyKind::Coin, key};
}

std::string exchangeKey(std::string_view exchangeId, std::string_view quoteCcy, std::string_view base) {
  std::string key(kExchangePrefix);
  key.append(exchangeId).append("/").append(quoteCcy).append(":").append(base);
  return key;
}

std::string_view symOfKey(std::string_view key) {
  auto colon = key.rfind(':');
  return colon == std::string_view::npos ? key : key.substr(colon + 1);
}

}  // namespace tw
