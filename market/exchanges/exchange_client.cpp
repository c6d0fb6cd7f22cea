// The client object: loads markets once, maps unified symbols to the
// exchange's ids, and keeps every fault of an adapter inside the library.
#include "market/exchanges/exchange_client.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

template <typename Fn>
auto contained(Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const std::exception& e) {
    return fail(std::string("Fault: ") + e.what());
  } catch (...) {
    return fail("Fault: unknown exception");
  }
}

class Client final : public ExchangeClient {
 public:
  Client(const AdapterEntry& entry, ClientOptions options)
      : id_(entry.id),
        adapter_(entry.make()),
        fetcher_(options.http, options.baseUrl.empty() ? entry.base : options.baseUrl, options.timeout,
                 options.minGap.count() < 0 ? std::chrono::milliseconds(entry.minGapMs) : options.minGap) {}

  const std::string& id() const override { return id_; }

  Result<void> loadMarkets() override {
    return contained([&]() -> Result<void> {
      auto m = ensureMarkets();
      if (!m) return fail(m.error());
      return {};
    });
  }

  std::vector<std::string> symbols() const override {
    std::shared_ptr<const Markets> m;
    {
      std::lock_guard lock(mu_);
      m = markets_;
    }
    std::vector<std::string> out;
    if (!m) return out;
    for (const auto& mk : m->list()) out.push_back(mk.symbol);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

  Result<Tickers> fetchTickers(const std::vector<std::string>& symbols) override {
    return contained([&]() -> Result<Tickers> {
      auto m = ensureMarkets();
      if (!m) return fail(m.error());
      std::vector<const Market*> wanted;
      for (const auto& s : symbols)
        if (const Market* mk = (*m)->bySymbol(s); mk && std::find(wanted.begin(), wanted.end(), mk) == wanted.end())
          wanted.push_back(mk);
      if (wanted.empty()) return Tickers{};
      return adapter_->some(fetcher_, **m, wanted);
    });
  }

  Result<Tickers> fetchAllTickers() override {
    return contained([&]() -> Result<Tickers> {
      auto m = ensureMarkets();
      if (!m) return fail(m.error());
      return adapter_->all(fetcher_, **m);
    });
  }

  Result<Ticker> fetchTicker(const std::string& symbol) override {
    return contained([&]() -> Result<Ticker> {
      auto m = ensureMarkets();
      if (!m) return fail(m.error());
      const Market* mk = (*m)->bySymbol(symbol);
      if (!mk) return badSymbol(symbol);
      return adapter_->one(fetcher_, **m, *mk);
    });
  }

 private:
  // The loaded markets, loading them first when needed. One load at a time.
  Result<std::shared_ptr<const Markets>> ensureMarkets() {
    std::lock_guard loading(loadMu_);
    {
      std::lock_guard lock(mu_);
      if (markets_) return markets_;
    }
    auto list = adapter_->markets(fetcher_);
    if (!list) return fail(list.error());
    if (list->empty()) return badResponse("the exchange listed no spot markets");
    auto m = std::make_shared<const Markets>(std::move(*list));
    std::lock_guard lock(mu_);
    markets_ = m;
    return m;
  }

  std::string id_;
  std::unique_ptr<Adapter> adapter_;
  Fetcher fetcher_;
  std::mutex loadMu_;
  mutable std::mutex mu_;
  std::shared_ptr<const Markets> markets_;
};

const AdapterEntry* findEntry(const std::string& id) {
  for (const auto& e : adapterTable())
    if (id == e.id) return &e;
  return nullptr;
}

}  // namespace

const std::vector<AdapterEntry>& adapterTable() {
  // Least gaps follow each exchange's published public limits with room to spare.
  static const std::vector<AdapterEntry> table = {
      {"binance", "https://api.binance.com", 100, makeBinance},
      {"okx", "https://www.okx.com", 120, makeOkx},
      {"bybit", "https://api.bybit.com", 100, makeBybit},
      {"bitget", "https://api.bitget.com", 100, makeBitget},
      {"kucoin", "https://api.kucoin.com", 100, makeKucoin},
      {"gate", "https://api.gateio.ws", 100, makeGate},
      {"mexc", "https://api.mexc.com", 100, makeMexc},
      {"htx", "https://api.huobi.pro", 100, makeHtx},
      {"cryptocom", "https://api.crypto.com", 100, makeCryptocom},
      {"bitfinex", "https://api-pub.bitfinex.com", 1000, makeBitfinex},  // 30 to 90 requests a minute
      {"coinbase", "https://api.exchange.coinbase.com", 150, makeCoinbase},
      {"kraken", "https://api.kraken.com", 1000, makeKraken},  // about one public call a second
      {"binanceus", "https://api.binance.us", 100, makeBinanceUs},
      {"gemini", "https://api.gemini.com", 200, makeGemini},
      {"mercado", "https://api.mercadobitcoin.net", 1000, makeMercado},  // one request a second per endpoint
      {"bitstamp", "https://www.bitstamp.net", 100, makeBitstamp},
      {"bitvavo", "https://api.bitvavo.com", 100, makeBitvavo},
      {"upbit", "https://api.upbit.com", 150, makeUpbit},
      {"bithumb", "https://api.bithumb.com", 150, makeBithumb},
      {"coinone", "https://api.coinone.co.kr", 150, makeCoinone},
      {"bitflyer", "https://api.bitflyer.com", 200, makeBitflyer},
      {"coincheck", "https://coincheck.com", 200, makeCoincheck},
      {"bitbank", "https://public.bitbank.cc", 150, makeBitbank},
      {"indodax", "https://indodax.com", 350, makeIndodax},  // 180 requests a minute
      {"btcturk", "https://api.btcturk.com", 150, makeBtcturk},
  };
  return table;
}

const std::vector<std::string>& exchangeIds() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> out;
    for (const auto& e : adapterTable()) out.emplace_back(e.id);
    return out;
  }();
  return ids;
}

std::string defaultBaseUrl(const std::string& id) {
  const AdapterEntry* e = findEntry(id);
  return e ? e->base : "";
}

std::unique_ptr<ExchangeClient> createExchangeClient(const std::string& id, ClientOptions options) {
  const AdapterEntry* e = findEntry(id);
  if (!e || !options.http) return nullptr;
  try {
    return std::make_unique<Client>(*e, std::move(options));
  } catch (...) {
    return nullptr;
  }
}

bool isFault(const std::string& error) { return error.rfind("Fault:", 0) == 0; }

}  // namespace tw::ex
