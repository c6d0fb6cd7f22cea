#include "market/symbol_check.h"

namespace tw {

bool isCoinSymbol(std::string_view sym) {
  if (sym.empty() || sym.size() > kMaxCoinSymbol) return false;
  for (char c : sym)
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace tw
