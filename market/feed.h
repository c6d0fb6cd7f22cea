#pragma once
// The quote store: the one place where every price the program knows lives.
// Background workers write into it (the Coinbase and Binance streams, the
// exchange poller, the index worker, the stock poller, the news store); the
// bar, the card and the alerts read from it by quote key. It also remembers
// which keys changed since they were last taken, so the quote pump sends only
// the changed quotes.
//
// One mutex, mu, guards every field below it. Operations take it for their
// whole run; get() does not (its callers hold mu). Readers receive copies.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/tasks.h"
#include "market/market_row.h"
#include "market/quote.h"
#include "market/tables.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/net.h"

namespace tw {

// Hash for maps keyed by text that can be searched with a string_view.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
template <typename V>
using TextMap = std::unordered_map<std::string, V, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Stored quotes live in the map's nodes, so a Quote* stays valid for the
// life of the store (quotes are never removed).
using QuoteMap = TextMap<Quote>;

// What a stream's dial operation returns: the address to open ("" when the
// stream has no coins) and the subscription message to send, if any.
struct Dial {
  std::string address;
  std::optional<std::string> subscription;
};

// The exchange poller's own state (exchange clients, wanted symbols, market
// wishes and lists); defined with the poller.
struct ExchangePolling;
std::shared_ptr<ExchangePolling> newExchangePolling();

class Feed {
 public:
  Feed(Net net, std::shared_ptr<Clock> clock, Endpoints endpoints);
  ~Feed();  // stops the workers and waits for them
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // ---- core operations ----
  // Makes the crypto streams follow exactly these coins.
  void watch(const std::vector<std::string>& symbols);
  // Records a stream tick for a "c:" quote.
  void set(std::string_view symbol, std::string_view source, std::string_view currency, bool fromCoinbase,
           double price, double open, double high, double low, double volume);
  // Records an index value.
  void setIndex(std::string_view id, std::string_view label, double price, double prevClose, double high,
                double low, double volume);
  // Stores a headline quote.
  void setNews(const Quote& q);
  // Copies of the quotes changed since the last take, by full key.
  std::map<std::string, Quote> take();
  // The stored quote of key, or nullptr. Callers hold mu.
  Quote* get(std::string_view key);
  // A copy of the stored quote; an empty quote with only Sym when unknown.
  Quote quote(std::string_view key);
  // Starts the market workers; each runs until the store is destroyed.
  void start();

  // ---- the Coinbase and Binance streams ----
  void coinbaseProducts(std::stop_token stop);
  void keep(const std::string& name, const std::function<Dial()>& dial,
            const std::function<void(std::string_view)>& onMessage, std::stop_token stop);
  void coinbase(std::stop_token stop);
  void binance(std::stop_token stop);
  Dial coinbaseDial();
  Dial binanceDial();
  void onCoinbaseMessage(std::string_view msg);
  void onBinanceMessage(std::string_view msg);

  // ---- the Coinbase market list ----
  void marketLoop(std::stop_token stop);
  // Coin names by symbol from Coinbase's currency list; empty on any failure.
  std::map<std::string, std::string> coinbaseNames();

  // ---- exchange polling ----
  // The Coinbase rows refreshed from the live quotes, then the rows of every
  // exchange market the studio asked for.
  std::vector<MarketRow> market();
  // The poller follows these "x:" keys.
  void watchEx(const std::vector<std::string>& keys);
  void exLoop(std::stop_token stop);
  void exMarketLoop(std::stop_token stop);

  // ---- index quotes ----
  // The index worker; started only while indexesOn is true.
  void indexLoop(std::stop_token stop);

  // ---- what the store talks to ----
  Net net;
  std::shared_ptr<Clock> clock;
  Endpoints endpoints;

  // Time limits. The HTTP ones are fixed by the services' use; tests shorten
  // the WebSocket connect limit to meet silent servers quickly.
  struct Limits {
    Millis productsTimeout{10000};  // GET /products
    Millis statsTimeout{15000};     // GET /products/stats and /currencies
    Millis wsConnectTimeout{10000}; // WebSocket connect and handshake
  } limits;

  // ---- the store, guarded by mu ----
  std::mutex mu;
  QuoteMap crypto;             // "c:" quotes by base symbol
  QuoteMap index;              // "i:" quotes by index id
  QuoteMap stock;              // "s:" quotes by stock symbol
  QuoteMap news;               // "n:" quotes by headline id
  TextSet dirty;               // full keys changed since the last take
  MonoTime cbAlive{};          // last Coinbase tick; zero until the first
  std::vector<std::string> cbList;  // coins of the Coinbase stream
  std::vector<std::string> bnList;  // coins assigned to the Binance stream
  std::optional<TextSet> cbHas;     // coins Coinbase trades against USD; none until loaded
  std::map<std::string, std::shared_ptr<WebSocket>> conns;  // live connection per stream name
  std::vector<MarketRow> rows;      // the Coinbase market list, sorted by S
  std::map<std::string, std::string> names;  // Coinbase's coin names by symbol
  std::function<void()> onMarket;   // called (outside mu) after the market rows change
  QuoteMap xq;                 // "x:" quotes by whole key

  // The exchange poller's state, guarded by its own locks (never held
  // before mu).
  std::shared_ptr<ExchangePolling> ex;

  // The workers started by start(); declared last so they stop first.
  Tasks tasks;

 private:
  std::atomic<bool> started_{false};
  // Counts changes of the stream lists (guarded by mu), so a keeper can tell
  // that its subscription went stale while it was connecting.
  uint64_t listGeneration_ = 0;
  TextSet refusedSymbols_;  // watched symbols that are no coin's, logged once each (mu)
};

// A new store with the index quotes and the sample coins watched.
std::shared_ptr<Feed> newFeed(Net net, std::shared_ptr<Clock> clock, Endpoints endpoints);

// The Coinbase subscription for these product ids: compact JSON
// {"channels":["ticker"],"product_ids":[...],"type":"subscribe"}.
std::string coinbaseSubscription(const std::vector<std::string>& productIds);

}  // namespace tw
