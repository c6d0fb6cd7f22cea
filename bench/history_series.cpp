// The price history's costs: the memory of 1,000 wanted keys with a full day
// of 5-minute candles and a full year of daily ones, against the quote
// store's own memory for the same 1,000 keys; and building one key's series
// from the sources' answers (a year of daily candles and a day of 5-minute
// ones, in Coinbase's answer form), against parsing the same answers alone.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fmt/format.h>

#include "market/feed.h"
#include "market/history/history_store.h"
#include "platform/fake/manual_clock.h"
#include "platform/json.h"

namespace tw {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;

// Coinbase's answer form, newest first.
std::string answer(int64_t stepMs, int count) {
  std::string out = "[";
  for (int i = 1; i <= count; ++i) {
    const int64_t t = (kNow / stepMs - i) * stepMs / 1000;
    const double c = 60000 + (i * 7919 % 1000) / 10.0;
    out += fmt::format("{}[{},{:.2f},{:.2f},{:.2f},{:.2f},{:.4f}]", i > 1 ? "," : "", t, c - 20, c + 20, c - 5, c,
                       123.4567 + i);
  }
  return out + "]";
}

const std::string& dayAnswer() {
  static const std::string a = answer(kFiveMinutesMs, 288);
  return a;
}
const std::string& yearAnswer() {
  static const std::string a = answer(kDayMs, 365);
  return a;
}

size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::vector<std::string> keys(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(coinKey(fmt::format("K{:04}", i)));
  return out;
}

void BM_HistoryMemoryPer1000Keys(benchmark::State& state) {
  const auto day = *readCoinbaseCandles(dayAnswer());
  const auto year = *readCoinbaseCandles(yearAnswer());
  const auto names = keys(1000);
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    {
      HistoryStore store("");
      store.want(std::set<std::string>(names.begin(), names.end()), kNow);
      for (const auto& k : names) {
        store.merge(k, Span::Day, day, kNow);
        store.merge(k, Span::Year, year, kNow);
      }
      bytes = static_cast<double>(heapInUse() - before);
      benchmark::DoNotOptimize(&store);
    }
  }
  state.counters["bytes_per_1000_keys"] = bytes;
  state.counters["candles_per_key"] = static_cast<double>(day.size() + year.size());
}
BENCHMARK(BM_HistoryMemoryPer1000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the quote store holding the same 1,000 keys' live quotes.
void BM_QuoteStoreMemoryPer1000Keys(benchmark::State& state) {
  std::vector<std::string> coins;
  for (const auto& k : keys(1000)) coins.emplace_back(symOfKey(k));
  double bytes = 0;
  for (auto _ : state) {
    const size_t before = heapInUse();
    {
      Feed fd(Net{}, std::make_shared<fake::ManualClock>(), Endpoints{});
      fd.watch(coins);
      for (const auto& c : coins) fd.set(c, "Coinbase", "USD", true, 1, 1, 1, 1, 1);
      bytes = static_cast<double>(heapInUse() - before);
      benchmark::DoNotOptimize(&fd);
    }
  }
  state.counters["bytes_per_1000_keys"] = bytes;
}
BENCHMARK(BM_QuoteStoreMemoryPer1000Keys)->Unit(benchmark::kMillisecond)->Iterations(3);

// One key's series from the sources' answers: read both and merge them.
void BM_BuildSeriesFromAnswers(benchmark::State& state) {
  HistoryStore store("");
  store.want({"c:BTC"}, kNow);
  for (auto _ : state) {
    auto day = readCoinbaseCandles(dayAnswer());
    auto year = readCoinbaseCandles(yearAnswer());
    store.merge("c:BTC", Span::Day, *day, kNow);
    store.merge("c:BTC", Span::Year, *year, kNow);
    benchmark::DoNotOptimize(store.view("c:BTC", Span::Day, kNow).points.size());
  }
}
BENCHMARK(BM_BuildSeriesFromAnswers)->Unit(benchmark::kMicrosecond);

// The baseline: parsing the same two answers into JSON and nothing more.
void BM_ParseAnswersOnly(benchmark::State& state) {
  for (auto _ : state) {
    Json a = Json::parse(dayAnswer());
    Json b = Json::parse(yearAnswer());
    benchmark::DoNotOptimize(a.size() + b.size());
  }
}
BENCHMARK(BM_ParseAnswersOnly)->Unit(benchmark::kMicrosecond);

// Live ticks into a full series, the steady state between fetches.
void BM_LiveTickIntoFullSeries(benchmark::State& state) {
  HistoryStore store("");
  store.want({"c:BTC"}, kNow);
  store.merge("c:BTC", Span::Day, *readCoinbaseCandles(dayAnswer()), kNow);
  store.merge("c:BTC", Span::Year, *readCoinbaseCandles(yearAnswer()), kNow);
  int64_t t = kNow;
  double p = 60000;
  for (auto _ : state) {
    t += 1000;
    p += (t / 1000 % 7) - 3;
    benchmark::DoNotOptimize(store.tick("c:BTC", t, p, 0, t));
  }
}
BENCHMARK(BM_LiveTickIntoFullSeries);

}  // namespace
}  // namespace tw
