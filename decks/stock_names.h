#pragma once
// English display names of well-known Korean stocks, by KRX code.
#include <map>
#include <string>
#include <string_view>

namespace tw {

const std::map<std::string, std::string, std::less<>>& koreanStockNames();
// The name of the KRX code, or "" when the table does not know it.
std::string koreanStockName(std::string_view code);

}  // namespace tw
