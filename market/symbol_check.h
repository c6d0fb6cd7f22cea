#pragma once
// Symbols from decks are outside text: before one reaches a stream address
// or a request it must look like a coin's symbol.
#include <string_view>

namespace tw {

inline constexpr std::size_t kMaxCoinSymbol = 24;

// 1 to 24 upper-case letters A–Z and digits (symbols are trimmed and
// upper-cased before they are checked).
bool isCoinSymbol(std::string_view sym);

}  // namespace tw
