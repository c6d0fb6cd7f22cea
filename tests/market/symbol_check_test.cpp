#include "market/symbol_check.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(CoinSymbol, LettersAndDigitsOnly) {
  struct {
    std::string sym;
    bool ok;
  } cases[] = {
      {"BTC", true},  {"1000PEPE", true}, {"A", true},     {std::string(24, 'Z'), true},
      {"", false},    {"BTC ETH", false}, {"A#B", false},  {"../x", false},
      {"btc", false}, {"BTC-USD", false}, {std::string(25, 'Z'), false},
      {"비트", false}, {std::string("B\0C", 3), false},
  };
  for (auto& c : cases) EXPECT_EQ(isCoinSymbol(c.sym), c.ok) << c.sym;
}

}  // namespace
}  // namespace tw
