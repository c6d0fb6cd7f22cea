// makeLayout and a full relayout with six decks, 2,000 market rows and rule
// components; the quote pump's pass with 6 lines of 50 keys each.
#include <benchmark/benchmark.h>

#include "app/settings_store.h"
#include "app/ticker_service.h"
#include "decks/layout.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/manual_clock.h"

namespace tw {
namespace {

const char* kExchanges[] = {"Coinbase", "Binance", "Upbit", "Kraken"};
const char* kSets[] = {"USD", "USDT", "KRW", "USD"};

std::vector<MarketRow> marketRows(int n) {
  std::vector<MarketRow> rows;
  rows.reserve(n);
  for (int i = 0; i < n; ++i) {
    MarketRow r;
    int m = i % 4;
    r.S = "C" + std::to_string(i / 4);
    r.Nm = r.S;
    r.Px = 1 + i;
    r.Chg = ((i * 37) % 200 - 100) / 10.0;
    r.Amt = (i * 7919) % 1000;
    r.Ex = kExchanges[m];
    r.Set = kSets[m];
    rows.push_back(r);
  }
  return rows;
}

// Six crypto decks mixing rule components and fixed symbols, with alerts.
std::vector<StudioLine> sixDecks() {
  std::vector<StudioLine> lines;
  for (int slot = 1; slot <= 6; ++slot) {
    StudioLine l;
    l.Line = slot;
    l.Name = "Deck " + std::to_string(slot);
    l.Mk = "CR";
    for (int k = 0; k < 3; ++k) {
      LinePart rule;
      Rule r;
      r.By = k == 0 ? "amt" : k == 1 ? "chg" : "los";
      r.N = 15;
      r.Cat = "All";
      r.Ex = kExchanges[(slot + k) % 4];
      r.Set = kSets[(slot + k) % 4];
      r.Conds = {Cond{"amt", "≥", 10}};
      rule.Rule = r;
      l.Parts.push_back(rule);
    }
    LinePart fixed;
    for (int k = 0; k < 10; ++k) fixed.Syms.push_back("F" + std::to_string(k) + "@Binance/USDT");
    l.Parts.push_back(fixed);
    for (int k = 0; k < 5; ++k) {
      AlertRule a;
      a.Who = "A" + std::to_string(k);
      a.C = "up";
      l.Alerts.push_back(a);
    }
    lines.push_back(l);
  }
  return lines;
}

void BM_makeLayout(benchmark::State& state) {
  auto rows = marketRows(2000);
  auto decks = sixDecks();
  size_t keys = 0;
  for (auto _ : state) {
    auto lines = decks;
    auto layout = makeLayout(lines, rows, true, nullptr);
    keys = 0;
    for (auto& l : layout) keys += l.Keys.size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(BM_makeLayout)->Unit(benchmark::kMicrosecond);

struct BenchService {
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::unique_ptr<TickerService> svc;
  std::vector<MarketRow> rows = marketRows(2000);

  BenchService() {
    Platform p;
    p.shell = shell;
    p.os = std::make_shared<fake::FakeDesktop>();
    p.clock = clock;
    svc = std::make_unique<TickerService>(
        p, Stores{nullptr, newFeed({}, clock, {}), std::make_shared<StudioStore>("/nonexistent")});
    svc->applyNowFn = [] {};
    svc->decks.hooks.marketRows = [this] { return rows; };
    svc->decks.hooks.brokerConnected = [] { return true; };
    std::lock_guard lock(svc->studioStore->mu);
    svc->studioStore->published = sixDecks();
  }
  ~BenchService() { shell->drain(); }
};

// A relayout whose result differs every time (the rows alternate between two
// rankings), so every effect runs: watch, watchEx, the event, the placement.
void BM_relayoutChanged(benchmark::State& state) {
  BenchService b;
  auto other = b.rows;
  for (auto& r : other) r.Amt = 1000 - r.Amt;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    if (flip) std::swap(b.rows, other);
    b.svc->relayout();
    if (!flip) std::swap(b.rows, other);
    state.PauseTiming();
    b.shell->clearEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_relayoutChanged)->Unit(benchmark::kMicrosecond);

// The common case: a market refresh that changes nothing.
void BM_relayoutUnchanged(benchmark::State& state) {
  BenchService b;
  b.svc->relayout();
  for (auto _ : state) b.svc->relayout();
}
BENCHMARK(BM_relayoutUnchanged)->Unit(benchmark::kMicrosecond);

// One pump pass over 6 lines of 50 keys: take and quotesFor, with `changed`
// of the 300 keys ticked since the last pass.
void BM_pumpPass(benchmark::State& state) {
  BenchService b;
  const int changed = static_cast<int>(state.range(0));
  std::vector<std::string> coins;
  {
    std::lock_guard lock(b.svc->studioStore->mu);
    b.svc->studioStore->current.clear();
    for (int line = 0; line < 6; ++line) {
      LineInfo l;
      l.Name = "L";
      l.Kind = "crypto";
      l.Bar = line < 3 ? 1 : 2;
      l.Sty = line;
      for (int k = 0; k < 50; ++k) {
        std::string coin = "K" + std::to_string(line * 50 + k);
        l.Keys.push_back("c:" + coin);
        coins.push_back(coin);
      }
      l.Pins = {l.Keys[0], l.Keys[1]};
      b.svc->studioStore->current.push_back(l);
    }
  }
  b.svc->feed->watch(coins);
  size_t sent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < changed; ++i) b.svc->feed->set(coins[i * 300 / std::max(changed, 1)], "Coinbase", "USD", true, 1.0 + i, 1, 1, 1, 1);
    state.ResumeTiming();
    auto taken = b.svc->feed->take();
    auto quotes = b.svc->decks.quotesFor(&taken);
    if (!quotes.empty()) {
      Json data = Json::array();
      for (const auto& q : quotes) data.push_back(q);
      b.shell->emit("quotes", data, "");
    }
    sent = quotes.size();
    state.PauseTiming();
    b.shell->clearEvents();
    state.ResumeTiming();
  }
  state.counters["sent"] = static_cast<double>(sent);
}
BENCHMARK(BM_pumpPass)->Arg(0)->Arg(30)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw
