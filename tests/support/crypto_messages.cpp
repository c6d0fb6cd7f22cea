#include "support/crypto_messages.h"

#include <cctype>

#include "platform/json.h"

namespace tw::test {

std::string coinbaseTicker(const std::string& product, const std::string& price, const std::string& open24h,
                           const std::string& high24h, const std::string& low24h, const std::string& volume24h) {
  Json m = {{"type", "ticker"},
            {"sequence", 37475248783LL},
            {"product_id", product},
            {"price", price},
            {"open_24h", open24h},
            {"volume_24h", volume24h},
            {"low_24h", low24h},
            {"high_24h", high24h},
            {"volume_30d", "9788783.60117027"},
            {"best_bid", price},
            {"best_bid_size", "0.46688654"},
            {"best_ask", price},
            {"best_ask_size", "1.56637040"},
            {"side", "buy"},
            {"time", "2026-12-15T05:28:22.061769Z"},
            {"trade_id", 370843401},
            {"last_size", "11.4396987"}};
  return m.dump();
}

std::string coinbaseSubscriptions(const std::vector<std::string>& productIds) {
  Json m = {{"type", "subscriptions"},
            {"channels", Json::array({Json{{"name", "ticker"}, {"product_ids", productIds}}})}};
  return m.dump();
}

std::vector<std::string> subscribedProducts(const std::string& subscribe) {
  auto m = Json::parse(subscribe, nullptr, false);
  std::vector<std::string> out;
  if (!m.is_object() || m.value("type", "") != "subscribe") return out;
  auto it = m.find("product_ids");
  if (it == m.end() || !it->is_array()) return out;
  for (auto& id : *it)
    if (id.is_string()) out.push_back(id.get<std::string>());
  return out;
}

std::string binanceTicker(const std::string& symbol, const std::string& last, const std::string& open,
                          const std::string& high, const std::string& low, const std::string& volume) {
  std::string stream;
  for (char c : symbol) stream += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Json data = {{"e", "24hrTicker"}, {"E", 1672515782136LL}, {"s", symbol},   {"p", "0.0015"},
               {"P", "250.00"},     {"w", "0.0018"},        {"x", "0.0009"}, {"c", last},
               {"Q", "10"},         {"b", last},            {"B", "10"},     {"a", last},
               {"A", "100"},        {"o", open},            {"h", high},     {"l", low},
               {"v", volume},       {"q", "18"},            {"O", 1672429382136LL}, {"C", 1672515782136LL},
               {"F", 0},            {"L", 18150},           {"n", 18151}};
  Json m = {{"stream", stream + "@ticker"}, {"data", data}};
  return m.dump();
}

std::string coinbaseProduct(const std::string& base, const std::string& quote, bool tradingDisabled) {
  Json p = {{"id", base + "-" + quote},
            {"base_currency", base},
            {"quote_currency", quote},
            {"quote_increment", "0.01"},
            {"base_increment", "0.00000001"},
            {"display_name", base + "-" + quote},
            {"min_market_funds", "1"},
            {"margin_enabled", false},
            {"post_only", false},
            {"limit_only", false},
            {"cancel_only", false},
            {"status", tradingDisabled ? "offline" : "online"},
            {"status_message", ""},
            {"auction_mode", false},
            {"trading_disabled", tradingDisabled},
            {"fx_stablecoin", false},
            {"max_slippage_percentage", "0.02000000"}};
  return p.dump();
}

std::string coinbaseStats(const std::string& last, const std::string& open, const std::string& volume) {
  Json s = {{"stats_30day", {{"volume", "1234.5"}}},
            {"stats_24hour",
             {{"open", open}, {"high", last}, {"low", open}, {"volume", volume}, {"last", last},
              {"volume_30day", "1234.5"}}}};
  return s.dump();
}

}  // namespace tw::test
