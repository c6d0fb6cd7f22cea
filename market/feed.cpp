// The quote store's core operations: watching coins, recording ticks and
// values, and handing out copies and changed quotes.
#include "market/feed.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/globals.h"
#include "base/log.h"
#include "market/price_check.h"
#include "market/symbol_check.h"

namespace tw {
namespace {

int64_t unixMillis(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string trimUpper(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += list[i];
  }
  return out;
}

}  // namespace

Feed::Feed(Net n, std::shared_ptr<Clock> c, Endpoints e)
    : net_(std::move(n)), clock_(std::move(c)), endpoints_(std::move(e)), ex_(newExchangePolling()) {
  for (auto& row : indexTable()) {
    Quote q;
    q.Kind = "index";
    q.Sym = row.id;
    q.Disp = row.label;
    q.Tag = row.tag;
    q.Name = row.name;
    index_.emplace(row.id, std::move(q));
  }
}

Feed::~Feed() {
  // Stop the workers before the fields they use go away. A keeper blocked in
  // a read is woken by closing its connection when its stop is requested.
  tasks_.stopAll();
}

std::shared_ptr<Feed> newFeed(Net net, std::shared_ptr<Clock> clock, Endpoints endpoints) {
  auto fd = std::make_shared<Feed>(std::move(net), std::move(clock), std::move(endpoints));
  fd->watch(sampleCoins());
  return fd;
}

void Feed::watch(const std::vector<std::string>& symbols) {
  std::vector<std::shared_ptr<WebSocket>> toClose;
  {
    std::lock_guard lock(mu_);
    std::set<std::string> wanted;
    for (auto& raw : symbols) {
      std::string sym = trimUpper(raw);
      if (sym.empty()) continue;
      if (!isCoinSymbol(sym)) {
        // Once per symbol: a deck that keeps it does not fill the log.
        if (refusedSymbols_.insert(sym).second) {
          Json shown = sym.size() > 40 ? sym.substr(0, 40) + "…" : sym;
          logf("skipping the symbol {}: not a coin's symbol", shown.dump(-1, ' ', false, Json::error_handler_t::replace));
        }
        continue;
      }
      wanted.insert(sym);
      if (crypto_.find(sym) == crypto_.end()) {
        Quote q;
        q.Kind = "crypto";
        q.Sym = sym;
        q.Name = coinName(sym);
        if (q.Name.empty()) {
          auto it = names_.find(sym);
          q.Name = it != names_.end() ? it->second : sym;
        }
        crypto_.emplace(sym, std::move(q));
      }
    }
    // The set is already in byte order, so both lists come out sorted.
    std::vector<std::string> cb, bn;
    for (auto& sym : wanted) {
      if (!cbHas_) {
        cb.push_back(sym);
        bn.push_back(sym);
      } else if (cbHas_->count(sym)) {
        cb.push_back(sym);
      } else {
        bn.push_back(sym);
      }
    }
    bool changed = joined(cb) != joined(cbList_) || joined(bn) != joined(bnList_);
    cbList_ = std::move(cb);
    bnList_ = std::move(bn);
    if (!changed) return;
    ++listGeneration_;
    for (auto& [name, conn] : conns_)
      if (conn) toClose.push_back(conn);
  }
  // Outside the lock: closing wakes each keeper, which resubscribes.
  for (auto& conn : toClose) conn->close();
}

bool Feed::takesPrice(std::string_view source, std::string_view symbol, double price, double change,
                      std::initializer_list<double> others) {
  if (saneQuote(price, change, others)) return true;
  std::string key(source);
  key += ' ';
  key += symbol;
  // Once per source and symbol: a source that keeps sending it does not fill the log.
  if (refusedPrices_.insert(std::move(key)).second)
    logf("[{}] {}: refused a price of {} (change {}) — the last good one stays", source, symbol, price, change);
  return false;
}

void Feed::set(std::string_view symbol, std::string_view source, std::string_view currency, bool fromCoinbase,
               double price, double open, double high, double low, double volume) {
  auto mono = clock_->mono();
  auto wall = clock_->now();
  std::lock_guard lock(mu_);
  auto it = crypto_.find(symbol);
  if (it == crypto_.end()) return;  // never watched
  Quote& q = it->second;
  // Checked before anything is stored; a refused tick also does not count
  // as Coinbase being alive.
  const double change = open > 0 ? (price - open) / open * 100 : q.Chg;
  if (!takesPrice(fromCoinbase ? "coinbase" : "binance", symbol, price, change, {open, high, low, volume})) return;
  if (fromCoinbase) {
    cbAlive_ = mono;
  } else if (q.Ex == "Coinbase" && cbAlive_ != MonoTime{} && mono - cbAlive_ < std::chrono::seconds{20}) {
    return;  // Coinbase is alive and prices this coin
  }
  q.Price = price;
  q.Open = open;
  q.High = high;
  q.Low = low;
  q.Vol = volume;
  if (q.Ex != source) q.Ex.assign(source);
  if (q.Ccy != currency) q.Ccy.assign(currency);
  q.Ts = unixMillis(wall);
  q.Chg = change;
  // Most ticks hit a key that is already marked: look it up without building it.
  char buf[64];
  if (symbol.size() + 2 <= sizeof buf) {
    std::memcpy(buf, kCoinPrefix.data(), 2);
    std::memcpy(buf + 2, symbol.data(), symbol.size());
    std::string_view key(buf, symbol.size() + 2);
    if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
  } else {
    dirty_.insert(coinKey(symbol));
  }
}

void Feed::setIndex(std::string_view id, std::string_view label, double price, double prevClose, double high,
                    double low, double volume) {
  auto wall = clock_->now();
  std::lock_guard lock(mu_);
  auto it = index_.find(id);
  if (it == index_.end()) return;
  Quote& q = it->second;
  const double change = prevClose > 0 ? (price - prevClose) / prevClose * 100 : q.Chg;
  if (!takesPrice("index", id, price, change, {prevClose, high, low, volume})) return;
  q.Price = price;
  q.Open = prevClose;
  q.High = high;
  q.Low = low;
  q.Vol = volume;
  q.Ex.assign(label);
  q.Ts = unixMillis(wall);
  q.Chg = change;
  dirty_.insert(indexKey(id));
}

void Feed::setNews(const Quote& q) {
  std::lock_guard lock(mu_);
  auto it = news_.find(q.Sym);
  if (it != news_.end() && it->second.Disp == q.Disp && it->second.Tag == q.Tag) return;
  news_.insert_or_assign(q.Sym, q);
  dirty_.insert(newsKey(q.Sym));
}

std::map<std::string, Quote> Feed::take() {
  TextSet marks;
  std::map<std::string, Quote> out;
  std::lock_guard lock(mu_);
  marks.swap(dirty_);
  for (auto& key : marks)
    if (Quote* q = get(key)) out.emplace(key, *q);
  return out;
}

Quote* Feed::get(std::string_view key) {
  auto [kind, name] = splitKey(key);
  QuoteMap* map = nullptr;
  switch (kind) {
    case KeyKind::Coin: map = &crypto_; break;
    case KeyKind::Exchange: map = &xq_; break;
    case KeyKind::Index: map = &index_; break;
    case KeyKind::Stock: map = &stock_; break;
    case KeyKind::News: map = &news_; break;
  }
  auto it = map->find(name);
  return it == map->end() ? nullptr : &it->second;
}

Quote Feed::quote(std::string_view key) {
  {
    std::lock_guard lock(mu_);
    if (Quote* q = get(key)) return *q;
  }
  Quote empty;
  empty.Sym = std::string(symOfKey(key));
  return empty;
}

void Feed::setOnMarket(std::function<void()> hook) {
  std::lock_guard lock(mu_);
  onMarket_ = std::move(hook);
}

void Feed::marketChanged() {
  std::function<void()> hook;
  {
    std::lock_guard lock(mu_);
    hook = onMarket_;
  }
  if (hook) hook();
}

void Feed::stop() { tasks_.stopAll(); }

void Feed::spawn(std::function<void(std::stop_token)> fn) { tasks_.spawn(std::move(fn)); }

void Feed::start() {
  if (started_.exchange(true)) return;
  // A platform without a network (some tests) runs no network workers.
  if (net_.http) {
    tasks_.spawn([this](std::stop_token stop) { coinbaseProducts(stop); });
    tasks_.spawn([this](std::stop_token stop) { marketLoop(stop); });
  }
  if (net_.newWebSocket) {
    tasks_.spawn([this](std::stop_token stop) { coinbase(stop); });
    tasks_.spawn([this](std::stop_token stop) { binance(stop); });
  }
  startExchangeLoops();
  tasks_.spawn([this](std::stop_token stop) { exMarketLoop(stop); });
  if (indexesOn) tasks_.spawn([this](std::stop_token stop) { indexLoop(stop); });
}

}  // namespace tw
