#pragma once
// Messages in the real forms of the Coinbase and Binance services, for the
// loopback servers and the benchmarks.
#include <string>
#include <vector>

namespace tw::test {

// A Coinbase "ticker" channel message for product (e.g. "BTC-USD").
std::string coinbaseTicker(const std::string& product, const std::string& price, const std::string& open24h,
                           const std::string& high24h = "0", const std::string& low24h = "0",
                           const std::string& volume24h = "0");
// The "subscriptions" confirmation Coinbase sends after a subscribe.
std::string coinbaseSubscriptions(const std::vector<std::string>& productIds);
// Reads the product ids of a Coinbase subscribe message; empty when it is not one.
std::vector<std::string> subscribedProducts(const std::string& subscribe);

// A Binance combined-stream 24-hour ticker message for symbol (e.g. "BTCUSDT").
std::string binanceTicker(const std::string& symbol, const std::string& last, const std::string& open,
                          const std::string& high = "0", const std::string& low = "0",
                          const std::string& volume = "0");

// A "/products" list entry.
std::string coinbaseProduct(const std::string& base, const std::string& quote, bool tradingDisabled = false);
// A "/products/stats" entry value for one product.
std::string coinbaseStats(const std::string& last, const std::string& open, const std::string& volume);

}  // namespace tw::test
