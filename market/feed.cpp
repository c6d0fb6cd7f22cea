// The quote store's core operations: watching coins, recording ticks and
// values, and handing out copies and changed quotes.
#include "market/feed.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/globals.h"
#include "app/log.h"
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
    : net(std::move(n)), clock(std::move(c)), endpoints(std::move(e)), ex(newExchangePolling()) {}

Feed::~Feed() {
  // Stop the workers before the fields they use go away. A keeper blocked in
  // a read is woken by closing its connection when its stop is requested.
  tasks.stopAll();
}

std::shared_ptr<Feed> newFeed(Net net, std::shared_ptr<Clock> clock, Endpoints endpoints) {
  auto fd = std::make_shared<Feed>(std::move(net), std::move(clock), std::move(endpoints));
  {
    std::lock_guard lock(fd->mu);
    for (auto& row : indexTable()) {
      Quote q;
      q.Kind = "index";
      q.Sym = row.id;
      q.Disp = row.label;
      q.Tag = row.tag;
      q.Name = row.name;
      fd->index.emplace(row.id, std::move(q));
    }
  }
  fd->watch(sampleCoins());
  return fd;
}

void Feed::watch(const std::vector<std::string>& symbols) {
  std::vector<std::shared_ptr<WebSocket>> toClose;
  {
    std::lock_guard lock(mu);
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
      if (crypto.find(sym) == crypto.end()) {
        Quote q;
        q.Kind = "crypto";
        q.Sym = sym;
        q.Name = coinName(sym);
        if (q.Name.empty()) {
          auto it = names.find(sym);
          q.Name = it != names.end() ? it->second : sym;
        }
        crypto.emplace(sym, std::move(q));
      }
    }
    // The set is already in byte order, so both lists come out sorted.
    std::vector<std::string> cb, bn;
    for (auto& sym : wanted) {
      if (!cbHas) {
        cb.push_back(sym);
        bn.push_back(sym);
      } else if (cbHas->count(sym)) {
        cb.push_back(sym);
      } else {
        bn.push_back(sym);
      }
    }
    bool changed = joined(cb) != joined(cbList) || joined(bn) != joined(bnList);
    cbList = std::move(cb);
    bnList = std::move(bn);
    if (!changed) return;
    ++listGeneration_;
    for (auto& [name, conn] : conns)
      if (conn) toClose.push_back(conn);
  }
  // Outside the lock: closing wakes each keeper, which resubscribes.
  for (auto& conn : toClose) conn->close();
}

void Feed::set(std::string_view symbol, std::string_view source, std::string_view currency, bool fromCoinbase,
               double price, double open, double high, double low, double volume) {
  auto mono = clock->mono();
  auto wall = clock->now();
  std::lock_guard lock(mu);
  auto it = crypto.find(symbol);
  if (it == crypto.end()) return;  // never watched
  Quote& q = it->second;
  if (fromCoinbase) {
    cbAlive = mono;
  } else if (q.Ex == "Coinbase" && cbAlive != MonoTime{} && mono - cbAlive < std::chrono::seconds{20}) {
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
  if (open > 0) q.Chg = (price - open) / open * 100;
  // Most ticks hit a key that is already marked: look it up without building it.
  char buf[64];
  if (symbol.size() + 2 <= sizeof buf) {
    std::memcpy(buf, kCoinPrefix.data(), 2);
    std::memcpy(buf + 2, symbol.data(), symbol.size());
    std::string_view key(buf, symbol.size() + 2);
    if (dirty.find(key) == dirty.end()) dirty.emplace(key);
  } else {
    dirty.insert(coinKey(symbol));
  }
}

void Feed::setIndex(std::string_view id, std::string_view label, double price, double prevClose, double high,
                    double low, double volume) {
  auto wall = clock->now();
  std::lock_guard lock(mu);
  auto it = index.find(id);
  if (it == index.end()) return;
  Quote& q = it->second;
  q.Price = price;
  q.Open = prevClose;
  q.High = high;
  q.Low = low;
  q.Vol = volume;
  q.Ex.assign(label);
  q.Ts = unixMillis(wall);
  if (prevClose > 0) q.Chg = (price - prevClose) / prevClose * 100;
  dirty.insert(indexKey(id));
}

void Feed::setNews(const Quote& q) {
  std::lock_guard lock(mu);
  auto it = news.find(q.Sym);
  if (it != news.end() && it->second.Disp == q.Disp && it->second.Tag == q.Tag) return;
  news.insert_or_assign(q.Sym, q);
  dirty.insert(newsKey(q.Sym));
}

std::map<std::string, Quote> Feed::take() {
  TextSet marks;
  std::map<std::string, Quote> out;
  std::lock_guard lock(mu);
  marks.swap(dirty);
  for (auto& key : marks)
    if (Quote* q = get(key)) out.emplace(key, *q);
  return out;
}

Quote* Feed::get(std::string_view key) {
  auto [kind, name] = splitKey(key);
  QuoteMap* map = nullptr;
  switch (kind) {
    case KeyKind::Coin: map = &crypto; break;
    case KeyKind::Exchange: map = &xq; break;
    case KeyKind::Index: map = &index; break;
    case KeyKind::Stock: map = &stock; break;
    case KeyKind::News: map = &news; break;
  }
  auto it = map->find(name);
  return it == map->end() ? nullptr : &it->second;
}

Quote Feed::quote(std::string_view key) {
  {
    std::lock_guard lock(mu);
    if (Quote* q = get(key)) return *q;
  }
  Quote empty;
  empty.Sym = std::string(symOfKey(key));
  return empty;
}

void Feed::start() {
  if (started_.exchange(true)) return;
  // A platform without a network (some tests) runs no network workers.
  if (net.http) {
    tasks.spawn([this](std::stop_token stop) { coinbaseProducts(stop); });
    tasks.spawn([this](std::stop_token stop) { marketLoop(stop); });
  }
  if (net.newWebSocket) {
    tasks.spawn([this](std::stop_token stop) { coinbase(stop); });
    tasks.spawn([this](std::stop_token stop) { binance(stop); });
  }
  tasks.spawn([this](std::stop_token stop) { exLoop(stop); });
  tasks.spawn([this](std::stop_token stop) { exMarketLoop(stop); });
  if (indexesOn) tasks.spawn([this](std::stop_token stop) { indexLoop(stop); });
}

}  // namespace tw
