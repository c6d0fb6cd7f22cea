#pragma once
// The largest HTTP answer the program reads from each kind of source. A
// larger answer is a failure of that request, not a program that runs out
// of memory because one server misbehaves.
#include <cstddef>

namespace tw {

inline constexpr std::size_t kMiB = std::size_t{1} << 20;

inline constexpr std::size_t kExchangeAnswerCap = 16 * kMiB;    // an exchange's markets or tickers
inline constexpr std::size_t kMarketListAnswerCap = 16 * kMiB;  // Coinbase products, stats, currencies
inline constexpr std::size_t kIndexAnswerCap = 2 * kMiB;        // one chart of an index
inline constexpr std::size_t kServiceAnswerCap = 1 * kMiB;      // the program's own service endpoint
inline constexpr std::size_t kFeedAnswerCap = 4 * kMiB;         // one news feed
inline constexpr std::size_t kBrokerAnswerCap = 1 * kMiB;       // a broker's token or one stock's price
inline constexpr std::size_t kDefaultAnswerCap = 4 * kMiB;      // anything not named above

}  // namespace tw
