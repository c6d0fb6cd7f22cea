#pragma once
// The quote store: the one place where every price the program knows lives.
// Background workers write into it (the Coinbase and Binance streams, the
// exchange poller, the index worker, the stock poller, the news store); the
// bar, the card and the alerts read from it by quote key. It also remembers
// which keys changed since they were last taken, so the quote pump sends only
// the changed quotes.
//
// One mutex guards the quotes and the stream state. Operations take it for
// their whole run and hand out copies; nothing outside the store takes it.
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

#include "base/tasks.h"
#include "market/market_row.h"
#include "market/quote.h"
#include "market/stock_sym.h"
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
class ExchangePolling;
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
  // A copy of the stored quote; an empty quote with only Sym when unknown.
  Quote quote(std::string_view key);
  // Starts the market workers; each runs until the store is destroyed or stop is called.
  void start();
  // Asks every worker to stop and waits for them; nothing starts afterwards.
  void stop();
  // Runs fn as one more worker of the store, stopped with the others.
  void spawn(std::function<void(std::stop_token)> fn);

  // Called (with no lock held) after the market rows change; start-up points
  // it at relayout before the workers start.
  void setOnMarket(std::function<void()> hook);

  // Time limits. The HTTP ones are fixed by the services' use; tests shorten
  // the WebSocket connect limit to meet silent servers quickly.
  struct Limits {
    Millis productsTimeout{10000};  // GET /products
    Millis statsTimeout{15000};     // GET /products/stats and /currencies
    Millis wsConnectTimeout{10000}; // WebSocket connect and handshake
  };
  // Before start: the workers read the limits without a lock.
  void setLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

  // ---- what the store talks to (fixed at creation) ----
  const Net& net() const { return net_; }
  Clock& clock() const { return *clock_; }
  const Endpoints& endpoints() const { return endpoints_; }
  // The exchange poller's state, guarded by its own locks (never held
  // before the store's).
  ExchangePolling& exchanges() const { return *ex_; }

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
  // Records the coins Coinbase trades against USD and splits the streams
  // anew: every coin with a quote is watched again.
  void setCoinbaseProducts(TextSet usdCoins);
  // True once Coinbase's product list is known.
  bool coinbaseProductsKnown();
  // The coins each stream follows now, each list sorted.
  struct StreamLists {
    std::vector<std::string> coinbase, binance;
  };
  StreamLists streamLists();

  // ---- the Coinbase market list ----
  void marketLoop(std::stop_token stop);
  // Coin names by symbol from Coinbase's currency list; empty on any failure.
  std::map<std::string, std::string> coinbaseNames();
  // Stores the Coinbase market list (sorted by S) and Coinbase's coin names,
  // then calls the market hook.
  void setCoinbaseMarket(std::vector<MarketRow> rows, std::map<std::string, std::string> names);

  // ---- exchange polling ----
  // The Coinbase rows refreshed from the live quotes, then the rows of every
  // exchange market the studio asked for.
  std::vector<MarketRow> market();
  // The poller follows these "x:" keys.
  // Starting the poller also starts a loop for each exchange wanted later.
  void watchEx(const std::vector<std::string>& keys);
  // Polls every wanted exchange every 4 seconds, each in a loop of its own.
  void startExchangeLoops();
  void exMarketLoop(std::stop_token stop);
  // Stores polled "x:" quotes by whole key and marks them changed: a key
  // seen for the first time keeps the whole quote, a known one takes its
  // numbers and time.
  void setExchangeQuotes(const std::vector<std::pair<std::string, Quote>>& quotes);
  // Calls the market hook, with no lock held.
  void marketChanged();

  // ---- index quotes ----
  // The index worker; started only while indexesOn is true.
  void indexLoop(std::stop_token stop);

  // ---- stocks ----
  // The stock poller polls these stocks from now on. A stock without a quote
  // gets one named from its entry; an existing quote keeps its name and market.
  void watchStocks(const std::vector<StockSym>& stocks);
  // Stores a watched stock's polled price, open, high, low, volume and change
  // (the broker's own change percent) and marks it changed; an unwatched
  // symbol is ignored.
  void setStock(std::string_view symbol, const Quote& values);
  // Copies of the watched stocks' quotes that have been polled at least
  // once, in the watched order.
  std::vector<Quote> allStocks();
  // A copy of the stocks being watched.
  std::vector<StockSym> stockList();

 private:
  // Tests look inside through this (tests/support/feed_access.h).
  friend struct FeedAccess;

  // One exchange's polling loop; ends when the exchange is no longer wanted.
  void exchangeLoop(const std::string& id, std::stop_token stop);

  // The stored quote of key, or nullptr. Callers hold mu_.
  Quote* get(std::string_view key);
  // False, with one log line per source and symbol, for values that are no
  // price (saneQuote). Callers hold mu_.
  bool takesPrice(std::string_view source, std::string_view symbol, double price, double change,
                  std::initializer_list<double> others);

  const Net net_;
  const std::shared_ptr<Clock> clock_;
  const Endpoints endpoints_;
  Limits limits_;

  // ---- the store, guarded by mu_ ----
  std::mutex mu_;
  QuoteMap crypto_;             // "c:" quotes by base symbol
  QuoteMap index_;              // "i:" quotes by index id
  QuoteMap stock_;              // "s:" quotes by stock symbol
  QuoteMap news_;               // "n:" quotes by headline id
  TextSet dirty_;               // full keys changed since the last take
  MonoTime cbAlive_{};          // last Coinbase tick; zero until the first
  std::vector<std::string> cbList_;  // coins of the Coinbase stream
  std::vector<std::string> bnList_;  // coins assigned to the Binance stream
  std::optional<TextSet> cbHas_;     // coins Coinbase trades against USD; none until loaded
  std::map<std::string, std::shared_ptr<WebSocket>> conns_;  // live connection per stream name
  std::vector<MarketRow> rows_;      // the Coinbase market list, sorted by S
  std::map<std::string, std::string> names_;  // Coinbase's coin names by symbol
  std::function<void()> onMarket_;   // called (outside mu_) after the market rows change
  QuoteMap xq_;                 // "x:" quotes by whole key
  std::vector<StockSym> stockList_;  // the stocks the stock poller polls
  // Counts changes of the stream lists, so a keeper can tell that its
  // subscription went stale while it was connecting.
  uint64_t listGeneration_ = 0;

  // The exchange poller's state, guarded by its own locks.
  const std::shared_ptr<ExchangePolling> ex_;

  TextSet refusedSymbols_;  // watched symbols that are no coin's, logged once each (mu_)
  TextSet refusedPrices_;   // "source symbol" pairs that sent a value that is no price, logged once each (mu_)

  std::atomic<bool> started_{false};
  std::atomic<bool> exLoopsOn_{false};
  // The workers started by start(); declared last so they stop first.
  Tasks tasks_;
};

// A new store with the index quotes and the sample coins watched.
std::shared_ptr<Feed> newFeed(Net net, std::shared_ptr<Clock> clock, Endpoints endpoints);

// The Coinbase subscription for these product ids: compact JSON
// {"channels":["ticker"],"product_ids":[...],"type":"subscribe"}.
std::string coinbaseSubscription(const std::vector<std::string>& productIds);

}  // namespace tw
