#pragma once
// What every exchange adapter builds on: the market table, the polite HTTP
// fetcher that turns answers into JSON documents or classed errors, and the
// small helpers for currency codes and numbers.
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "market/exchanges/exchange_client.h"
#include "market/exchanges/json_reader.h"

namespace tw::ex {

// Error texts, each beginning with its class name.
Error netError(const std::string& text);
Error exchangeError(const std::string& text);
Error badResponse(const std::string& text);
Error badSymbol(const std::string& symbol);
Error notSupported(const std::string& what);

// One spot market: the exchange's id for it and its unified form.
struct Market {
  std::string id;      // as the exchange writes it in requests and answers
  std::string base;    // unified currency codes
  std::string quote;
  std::string symbol;  // base + "/" + quote
  std::string alt;     // a second id some exchanges use (e.g. a lower-case path form)
};

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using StringIndex = std::unordered_map<std::string, size_t, StringHash, std::equal_to<>>;

// The loaded markets with lookups by exchange id, second id and unified symbol.
class Markets {
 public:
  explicit Markets(std::vector<Market> list);
  const std::vector<Market>& list() const { return list_; }
  const Market* byId(std::string_view id) const;
  const Market* byAlt(std::string_view alt) const;
  const Market* bySymbol(std::string_view symbol) const;

 private:
  std::vector<Market> list_;
  StringIndex ids_, alts_, symbols_;
};

// Makes a market from the exchange's codes: upper-cases them, applies the
// common aliases plus the exchange's own (aliases may be null), and checks
// them. Returns false for codes that cannot form a unified symbol.
bool makeMarket(Market& out, std::string id, std::string_view base, std::string_view quote,
                const std::unordered_map<std::string, std::string>* aliases = nullptr);

// A currency code in unified form ("" when it is not a usable code).
std::string unifyCode(std::string_view code, const std::unordered_map<std::string, std::string>* aliases = nullptr);

// Percent-encodes one query value or path segment: every byte but the
// unreserved ones (letters, digits, "-", "_", ".", "~"), so text from outside
// (market ids, symbols) can never add a path step, a parameter or a fragment.
std::string urlEncode(std::string_view s);

// The longest request address sent. Longer ones are refused by many servers
// and proxies on the way (HTTP 414), so requests that name many markets are split.
inline constexpr size_t kMaxAddressLength = 4000;

// Percentage from a 24-hour open and the last price, when both are known and open > 0.
std::optional<double> changeFromOpen(const std::optional<double>& open, const std::optional<double>& last);
// Scales a fraction (0.0123) to percent (1.23).
std::optional<double> times100(const std::optional<double>& fraction);
std::optional<double> product(const std::optional<double>& a, const std::optional<double>& b);

// GETs paths under one base address, spaced by a least gap, and reads JSON.
class Fetcher {
 public:
  Fetcher(std::shared_ptr<HttpClient> http, std::string base, std::chrono::milliseconds timeout,
          std::chrono::milliseconds minGap);
  // GET base + pathAndQuery. HTTP errors become classed errors carrying the
  // exchange's message when its body has one.
  Result<JsonDoc> get(const std::string& pathAndQuery);

  // The paths prefix + items joined by sep + suffix, as few as keep every
  // address (base included) within kMaxAddressLength. Items are already
  // encoded; one too long for any address is left out. No items, no paths.
  std::vector<std::string> listPaths(std::string_view prefix, const std::vector<std::string>& items,
                                     std::string_view sep, std::string_view suffix = {}) const;

 private:
  void waitTurn();
  std::shared_ptr<HttpClient> http_;
  std::string base_;
  std::chrono::milliseconds timeout_;
  std::chrono::milliseconds gap_;
  std::mutex turnMu_;
  std::chrono::steady_clock::time_point nextTurn_{};
};

// One exchange's knowledge: where its answers are and how to read them.
class Adapter {
 public:
  virtual ~Adapter() = default;
  // The spot markets the exchange lists (derivatives left out).
  virtual Result<std::vector<Market>> markets(Fetcher& f) = 0;
  // Every spot ticker.
  virtual Result<Tickers> all(Fetcher& f, const Markets& m) = 0;
  // Tickers of some markets; by default the all-tickers answer cut down (one request).
  virtual Result<Tickers> some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted);
  // One market's ticker.
  virtual Result<Ticker> one(Fetcher& f, const Markets& m, const Market& market) = 0;
};

// Reads the tickers of each path in turn and merges them; the first failure fails the lot.
Result<Tickers> fetchEach(const std::vector<std::string>& paths,
                          const std::function<Result<Tickers>(const std::string& path)>& read);

// Keeps only the wanted symbols of a ticker map.
Tickers keepOnly(Tickers all, const std::vector<const Market*>& wanted);

// Fetches one ticker per market in turn (for exchanges without a list answer),
// skipping markets whose request fails; fails only when every request failed.
Result<Tickers> oneByOne(Adapter& a, Fetcher& f, const Markets& m, const std::vector<const Market*>& markets);

// Gemini's joined symbol ids ("paxgusd") split into (id, base, quote) by the
// currencies the exchange lists; ids that end in no quote are left out.
std::vector<std::array<std::string, 3>> splitGeminiSymbols(const std::vector<std::string>& ids);

// The adapters, one per exchange.
struct AdapterEntry {
  const char* id;
  const char* base;  // the exchange's own base address
  int minGapMs;      // polite least gap between requests
  std::unique_ptr<Adapter> (*make)();
};
const std::vector<AdapterEntry>& adapterTable();

std::unique_ptr<Adapter> makeBinance();
std::unique_ptr<Adapter> makeBinanceUs();
std::unique_ptr<Adapter> makeMexc();
std::unique_ptr<Adapter> makeOkx();
std::unique_ptr<Adapter> makeBybit();
std::unique_ptr<Adapter> makeBitget();
std::unique_ptr<Adapter> makeKucoin();
std::unique_ptr<Adapter> makeGate();
std::unique_ptr<Adapter> makeHtx();
std::unique_ptr<Adapter> makeCryptocom();
std::unique_ptr<Adapter> makeBitfinex();
std::unique_ptr<Adapter> makeCoinbase();
std::unique_ptr<Adapter> makeKraken();
std::unique_ptr<Adapter> makeGemini();
std::unique_ptr<Adapter> makeMercado();
std::unique_ptr<Adapter> makeBitstamp();
std::unique_ptr<Adapter> makeBitvavo();
std::unique_ptr<Adapter> makeUpbit();
std::unique_ptr<Adapter> makeBithumb();
std::unique_ptr<Adapter> makeCoinone();
std::unique_ptr<Adapter> makeBitflyer();
std::unique_ptr<Adapter> makeCoincheck();
std::unique_ptr<Adapter> makeBitbank();
std::unique_ptr<Adapter> makeIndodax();
std::unique_ptr<Adapter> makeBtcturk();

}  // namespace tw::ex

namespace tw::ex {
// The exchange's own message in an answer that reports an error (tidied, at most 200 bytes).
std::string exchangeMessage(const JVal& root);
}  // namespace tw::ex

namespace tw::ex {

// Where a ticker object keeps each figure (null: not given) — the data form
// of the many exchanges that answer with one flat object per market.
struct TickerFields {
  const char* last = nullptr;
  const char* open = nullptr;
  const char* high = nullptr;
  const char* low = nullptr;
  const char* baseVolume = nullptr;
  const char* quoteVolume = nullptr;
  const char* percentage = nullptr;
  double percentScale = 1;            // 100 where the exchange gives a fraction
  bool percentFromOpen = false;       // derive the percentage from a 24-hour open when not given
};

// Reads a flat ticker object. An open of zero or below is no price and reads as missing.
Ticker readTicker(const JVal& obj, const TickerFields& fields);

// A price that is there and above zero, else missing.
std::optional<double> positive(const std::optional<double>& price);

// The value at a path of object keys, or missing.
JVal dig(JVal v, std::initializer_list<const char*> keys);

// The text of a string value ("" otherwise), without copying when it has no escapes.
std::string textOf(const JVal& v);

// Reads an array of ticker objects whose market id is under idKey; ids not
// among the loaded markets (derivatives, delisted markets) are ignored.
Tickers collectTickers(const JVal& array, const char* idKey, const Markets& m, const TickerFields& fields);

// Fails with "BadResponse" when v is not an array.
Result<void> expectArray(const JVal& v, const char* what);

}  // namespace tw::ex
