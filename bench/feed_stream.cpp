// Stream ticks through the message handlers into the quote store, and the
// pump's take of many changed quotes. Messages are the services' real forms.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "market/feed.h"
#include "market/ticker_scan.h"

namespace tw {
namespace {

constexpr int kWatched = 300;

std::vector<std::string> coins(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string sym;
    for (int k = i; sym.size() < 3 || k > 0; k /= 26) sym += static_cast<char>('A' + k % 26);
    out.push_back(sym);
  }
  return out;
}

std::shared_ptr<Feed> watchedFeed(int n) {
  auto fd = newFeed(Net{}, realClock(), Endpoints{});
  fd->watch(coins(n));
  return fd;
}

// A Coinbase "ticker" channel message as the feed sends it.
std::vector<std::string> coinbaseMessages(int n) {
  std::vector<std::string> out;
  int i = 0;
  for (auto& c : coins(n)) {
    int p = 1000 + i++;
    out.push_back(fmt::format(
        R"({{"type":"ticker","sequence":37475248783,"product_id":"{}-USD","price":"{}.37","open_24h":"998.12",)"
        R"("volume_24h":"245532.79269678","low_24h":"990.01","high_24h":"{}.9","volume_30d":"9788783.60117027",)"
        R"("best_bid":"{}.36","best_bid_size":"0.46688654","best_ask":"{}.38","best_ask_size":"1.56637040",)"
        R"("side":"buy","time":"2026-12-15T05:28:22.061769Z","trade_id":370843401,"last_size":"11.4396987"}})",
        c, p, p, p, p));
  }
  return out;
}

// A Binance combined-stream 24-hour ticker message.
std::vector<std::string> binanceMessages(int n) {
  std::vector<std::string> out;
  int i = 0;
  for (auto& c : coins(n)) {
    int p = 1000 + i++;
    std::string lower;
    for (char ch : c) lower += static_cast<char>(ch - 'A' + 'a');
    out.push_back(fmt::format(
        R"({{"stream":"{}usdt@ticker","data":{{"e":"24hrTicker","E":1672515782136,"s":"{}USDT","p":"2.25000000",)"
        R"("P":"0.225","w":"1001.10000000","x":"998.10000000","c":"{}.37000000","Q":"0.04200000",)"
        R"("b":"{}.36000000","B":"3.10000000","a":"{}.38000000","A":"0.52000000","o":"998.12000000",)"
        R"("h":"{}.90000000","l":"990.01000000","v":"245532.79269678","q":"245899134.36210000",)"
        R"("O":1672429382136,"C":1672515782136,"F":3069131337,"L":3069559821,"n":428485}}}})",
        lower, c, p, p, p, p));
  }
  return out;
}

void BM_CoinbaseHandlerAndSet(benchmark::State& state) {
  auto fd = watchedFeed(kWatched);
  auto msgs = coinbaseMessages(kWatched);
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    auto& m = msgs[i++ % msgs.size()];
    fd->onCoinbaseMessage(m);
    bytes += m.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CoinbaseHandlerAndSet);

void BM_BinanceHandlerAndSet(benchmark::State& state) {
  auto fd = watchedFeed(kWatched);
  auto msgs = binanceMessages(kWatched);
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    auto& m = msgs[i++ % msgs.size()];
    fd->onBinanceMessage(m);
    bytes += m.size();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_BinanceHandlerAndSet);

// Where the time goes: the scan alone, set alone, and a full JSON document
// decode for comparison.
void BM_CoinbaseScanOnly(benchmark::State& state) {
  auto msgs = coinbaseMessages(kWatched);
  size_t i = 0;
  std::string scratch;
  for (auto _ : state) benchmark::DoNotOptimize(parseCoinbaseTicker(msgs[i++ % msgs.size()], scratch));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CoinbaseScanOnly);

void BM_BinanceScanOnly(benchmark::State& state) {
  auto msgs = binanceMessages(kWatched);
  size_t i = 0;
  std::string scratch;
  for (auto _ : state) benchmark::DoNotOptimize(parseBinanceTicker(msgs[i++ % msgs.size()], scratch));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BinanceScanOnly);

void BM_SetOnly(benchmark::State& state) {
  auto fd = watchedFeed(kWatched);
  auto syms = coins(kWatched);
  size_t i = 0;
  for (auto _ : state) fd->set(syms[i++ % syms.size()], "Coinbase", "USD", true, 1001.5, 998.1, 1002, 990, 24553);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SetOnly);

void BM_CoinbaseNlohmannDecode(benchmark::State& state) {
  auto msgs = coinbaseMessages(kWatched);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(msgs[i++ % msgs.size()], nullptr, false));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CoinbaseNlohmannDecode);

// The pump's take with 2,000 changed keys.
void BM_Take2000Dirty(benchmark::State& state) {
  auto fd = watchedFeed(2000);
  auto syms = coins(2000);
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& s : syms) fd->set(s, "Coinbase", "USD", true, 1, 1, 1, 1, 1);
    state.ResumeTiming();
    auto taken = fd->take();
    benchmark::DoNotOptimize(taken);
    if (taken.size() != 2000) state.SkipWithError("take lost quotes");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
}
BENCHMARK(BM_Take2000Dirty);

}  // namespace
}  // namespace tw
