// The quote store's side of stock polling: the list of stocks to poll, their
// quotes and the polled values.
#include <cctype>

#include "market/feed.h"

namespace tw {

void Feed::watchStocks(const std::vector<StockSym>& stocks) {
  std::lock_guard lock(mu_);
  stockList_ = stocks;
  for (const StockSym& s : stocks) {
    if (stock_.find(s.Sym) != stock_.end()) continue;
    Quote q;
    q.Kind = "stock";
    q.Sym = s.Sym;
    q.Name = s.Name;
    q.Ex = s.Ex;
    q.Ccy = "USD";
    if (s.Ex == "KRX") {
      q.Disp = s.Name;
      for (char& c : q.Disp) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      q.Tag = "KR";
      q.Ccy = "KRW";
    }
    stock_.emplace(s.Sym, std::move(q));
  }
}

void Feed::setStock(std::string_view symbol, const Quote& values) {
  const int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now().time_since_epoch()).count();
  std::lock_guard lock(mu_);
  auto it = stock_.find(symbol);
  if (it == stock_.end()) return;
  Quote& q = it->second;
  if (!takesPrice("kis", symbol, values.Price, values.Chg, {values.Open, values.High, values.Low, values.Vol}))
    return;
  q.Price = values.Price;
  q.Open = values.Open;
  q.High = values.High;
  q.Low = values.Low;
  q.Vol = values.Vol;
  q.Chg = values.Chg;
  q.Ts = now;
  dirty_.insert(stockKey(symbol));
}

std::vector<Quote> Feed::allStocks() {
  std::lock_guard lock(mu_);
  std::vector<Quote> out;
  for (const StockSym& s : stockList_) {
    auto it = stock_.find(s.Sym);
    if (it != stock_.end() && it->second.Ts > 0) out.push_back(it->second);
  }
  return out;
}

std::vector<StockSym> Feed::stockList() {
  std::lock_guard lock(mu_);
  return stockList_;
}

}  // namespace tw
