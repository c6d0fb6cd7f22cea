// One pass of the alert evaluation over six bar lines of ten coins, each
// line's deck carrying 50 rules, against quotes in the quote store, through
// the same wiring the program uses (deck store copy, quote look-ups, keys,
// the alerter's lock). Prices hold still, so nothing fires: the steady state
// of the once-a-second loop.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>

#include "alerts/alerter.h"
#include "app/alert_wiring.h"
#include "app/settings_store.h"
#include "app/ticker_service.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/manual_clock.h"

namespace tw {
namespace {

const char* kCodes[] = {"up", "dn", "chg", "chgo", "amt"};

struct BenchAlerts {
  std::string dir;
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  std::unique_ptr<TickerService> svc;

  // every: each rule watches every coin of its line ("*") instead of one.
  explicit BenchAlerts(bool every) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tickwell-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp";
    Platform p;
    p.shell = shell;
    p.os = std::make_shared<fake::FakeDesktop>();
    p.clock = clock;
    svc = std::make_unique<TickerService>(
        p, Stores{newStore(dir), newFeed({}, clock, {}), std::make_shared<StudioStore>(dir), makeAlerter(dir, clock, shell)});
    wireAlerts(*svc);

    std::vector<std::string> coins;
    std::lock_guard lock(svc->studioStore->mu);
    for (int slot = 1; slot <= 6; ++slot) {
      StudioLine deck;
      deck.Line = slot;
      deck.Name = "Deck " + std::to_string(slot);
      deck.Mk = "CR";
      LineInfo line;
      line.Name = deck.Name;
      line.Kind = "crypto";
      line.Owned = true;
      line.Src = slot;
      for (int k = 0; k < 10; ++k) {
        std::string coin = "K" + std::to_string(slot * 10 + k);
        coins.push_back(coin);
        deck.Syms.push_back(coin);
        line.Keys.push_back("c:" + coin);
      }
      for (int r = 0; r < 50; ++r) {
        AlertRule a;
        a.Who = every ? "*" : deck.Syms[r % 10];
        a.C = kCodes[r % 5];
        a.V = 1000 + r;
        a.Grade = 1 + r % 3;
        a.Freq = r % 2 ? "Once per hour" : "Every time";
        a.ID = "a" + std::to_string(slot) + "x" + std::to_string(r);
        deck.Alerts.push_back(a);
      }
      svc->studioStore->published.push_back(deck);
      svc->studioStore->current.push_back(line);
    }
    svc->feed->watch(coins);
    for (size_t i = 0; i < coins.size(); ++i)
      svc->feed->set(coins[i], "Coinbase", "USD", true, 500.0 + i, 490.0, 510, 480, 1e6);
  }
  ~BenchAlerts() {
    shell->drain();
    svc.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_alertPass(benchmark::State& state) {
  BenchAlerts b(state.range(0) != 0);
  const WallTime now = b.clock->now();
  b.svc->alerter->checkAlerts(now);  // the keys' states exist from here on
  for (auto _ : state) b.svc->alerter->checkAlerts(now);
  state.counters["keys"] = static_cast<double>(b.svc->alerter->state.size());
}
// 0: each rule watches one coin (300 evaluations); 1: every coin of its line (3,000).
BENCHMARK(BM_alertPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw
