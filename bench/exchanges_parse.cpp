// Cost of reading one exchange's all-tickers answer at real size: parsing
// and normalising every ticker into unified symbols, with the answer served
// from memory so no network time is counted. "per_ticker" is the time per
// ticker.
#include <benchmark/benchmark.h>

#include "exchanges_answers.h"
#include "market/exchanges/exchange_client.h"

namespace {

using namespace tw;

class MemoryHttp final : public HttpClient {
 public:
  explicit MemoryHttp(bench::Answers answers) : answers_(std::move(answers)) {}
  Result<HttpResponse> send(const HttpRequest& req) override {
    std::string path = req.url.substr(std::string("http://memory").size());
    path = path.substr(0, path.find('?'));
    auto it = answers_.find(path);
    if (it == answers_.end()) return HttpResponse{404, {}, "{}"};
    return HttpResponse{200, {}, it->second};
  }

 private:
  bench::Answers answers_;
};

void readAllTickers(benchmark::State& state, const std::string& id) {
  const int n = static_cast<int>(state.range(0));
  ex::ClientOptions o;
  o.baseUrl = "http://memory";
  o.http = std::make_shared<MemoryHttp>(bench::answersFor(id, n));
  o.minGap = std::chrono::milliseconds(0);
  auto client = ex::createExchangeClient(id, o);
  if (!client || !client->loadMarkets()) {
    state.SkipWithError("markets did not load");
    return;
  }
  size_t got = 0;
  for (auto _ : state) {
    auto all = client->fetchAllTickers();
    if (!all) {
      state.SkipWithError(all.error().c_str());
      return;
    }
    got = all->size();
    benchmark::DoNotOptimize(all);
  }
  if (got != static_cast<size_t>(n)) state.SkipWithError("wrong number of tickers");
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["per_ticker"] =
      benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Real sizes: the big exchanges list a few thousand spot markets; bitFlyer
// and Coincheck a handful, read one per request.
const int kMarkets = 3000;

#define EXCHANGE(id, n) BENCHMARK_CAPTURE(readAllTickers, id, #id)->Arg(n)->Unit(benchmark::kMicrosecond)
EXCHANGE(binance, kMarkets);
EXCHANGE(okx, kMarkets);
EXCHANGE(bybit, kMarkets);
EXCHANGE(bitget, kMarkets);
EXCHANGE(kucoin, kMarkets);
EXCHANGE(gate, kMarkets);
EXCHANGE(mexc, kMarkets);
EXCHANGE(htx, kMarkets);
EXCHANGE(cryptocom, kMarkets);
EXCHANGE(bitfinex, kMarkets);
EXCHANGE(coinbase, kMarkets);
EXCHANGE(kraken, kMarkets);
EXCHANGE(binanceus, kMarkets);
EXCHANGE(gemini, kMarkets);
EXCHANGE(mercado, kMarkets);
EXCHANGE(bitstamp, kMarkets);
EXCHANGE(bitvavo, kMarkets);
EXCHANGE(upbit, kMarkets);
EXCHANGE(bithumb, kMarkets);
EXCHANGE(coinone, kMarkets);
EXCHANGE(bitflyer, 10);
EXCHANGE(coincheck, 20);
EXCHANGE(bitbank, kMarkets);
EXCHANGE(indodax, kMarkets);
EXCHANGE(btcturk, kMarkets);

}  // namespace
