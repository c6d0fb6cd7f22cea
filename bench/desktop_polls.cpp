// The cost of the bar's two idle watchers: the tool poll (every 15 ms) and the
// visibility poll (every 120 ms) on the fake platform, per round and over a
// real-time run (60 s unless TICKWELL_BENCH_SECONDS says otherwise), with a
// count of the allocations that outlive a round.
#include <benchmark/benchmark.h>
#include <time.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "app/startup.h"
#include "app/ticker_service.h"
#include "desktop/placement.h"
#include "desktop/visibility.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"

// Live heap blocks of the whole process, to see what a round leaves behind.
static std::atomic<long> liveBlocks{0};

void* operator new(std::size_t n) {
  liveBlocks.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (!p) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace tw;

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// An idle program: one bar at the top of one of two monitors, a second bar,
// pass-through mouse, auto-hide off, the cursor somewhere on the desktop.
struct Idle {
  std::string dir;
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();
  std::shared_ptr<fake::FakeDesktop> os = std::make_shared<fake::FakeDesktop>();
  std::unique_ptr<TickerService> svc;

  explicit Idle(bool autoHide) {
    char tmpl[] = "/tmp/tickwell-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    os->setMonitors(fake::FakeDesktop::parseMonitors("1920x1080,2560x1440@1.5").value());
    os->attachShell(shell.get());
    os->setCursor({900, 700});
    os->setForeground(ForegroundWindow{0x9000, 777, "editor", {0, 0, 1920, 1032}});
    Platform p;
    p.shell = shell;
    p.os = os;
    p.clock = realClock();
    p.configDir = dir;
    svc = std::make_unique<TickerService>(p, Stores{newStore(dir)});
    svc->settingsStore->update([autoHide](Settings& s) { s.AutoHide = autoHide ? "on" : "off"; });
    for (auto& w : windowTable()) shell->createWindow(w);
    svc->bars.bar = shell->window("bar");
    svc->bars.bar2 = shell->window("bar2");
    svc->bars.card = shell->window("card");
    svc->barLines = [] { return std::vector<BarLine>{{1, 0}, {1, 1}, {2, 3}}; };
    svc->apply();
    shell->drain();
  }
  ~Idle() {
    svc->tasks.stopAll();
    shell->drain();
    svc.reset();
    std::string cmd = "rm -rf '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) std::perror("rm");
  }
};

template <typename Round, typename State>
void perRound(benchmark::State& state, bool autoHide) {
  Idle idle(autoHide);
  State poll;
  Round{}(*idle.svc, poll);  // the first round may settle a flag
  long before = liveBlocks.load();
  for (auto _ : state) Round{}(*idle.svc, poll);
  long outliving = liveBlocks.load() - before;
  state.counters["outliving_allocs"] = static_cast<double>(outliving);
}

struct ToolRoundFn {
  void operator()(TickerService& s, ToolPoll& p) const { toolRound(s.bars, p); }
};
struct VisibilityRoundFn {
  void operator()(TickerService& s, VisibilityPoll& p) const { visibilityRound(s.bars, p); }
};

void BM_ToolRound(benchmark::State& state) { perRound<ToolRoundFn, ToolPoll>(state, false); }
void BM_VisibilityRound(benchmark::State& state) { perRound<VisibilityRoundFn, VisibilityPoll>(state, false); }
void BM_VisibilityRoundAutoHide(benchmark::State& state) {
  perRound<VisibilityRoundFn, VisibilityPoll>(state, true);
}

// Both watchers on their real schedules for the whole run; the figure is the
// process's CPU time over that run as a share of one core. Argument 0: auto-hide
// off; 1: on; 2: two tasks that only sleep on the same schedules, the floor
// that waking up costs on this machine.
void BM_IdleWatchers(benchmark::State& state) {
  double seconds = 60;
  if (const char* env = std::getenv("TICKWELL_BENCH_SECONDS")) seconds = std::atof(env);
  for (auto _ : state) {
    Idle idle(state.range(0) == 1);
    Clock& clock = *idle.svc->plat.clock;
    if (state.range(0) == 2) {
      idle.svc->tasks.spawn([&](std::stop_token stop) { while (clock.sleepFor(toolsEvery, stop)) {} });
      idle.svc->tasks.spawn([&](std::stop_token stop) { while (clock.sleepFor(visibilityEvery, stop)) {} });
    } else {
      idle.svc->tasks.spawn([&](std::stop_token stop) { watchTools(idle.svc->bars, stop); });
      idle.svc->tasks.spawn([&](std::stop_token stop) { watchVisibility(idle.svc->bars, stop); });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first rounds
    long before = liveBlocks.load();
    double cpu0 = cpuSeconds();
    auto wall0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double cpu = cpuSeconds() - cpu0;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    long outliving = liveBlocks.load() - before;
    state.counters["outliving_allocs"] = static_cast<double>(outliving);
    state.counters["wall_s"] = wall;
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["core_pct"] = 100 * cpu / wall;
  }
}

}  // namespace

BENCHMARK(BM_ToolRound);
BENCHMARK(BM_VisibilityRound);
BENCHMARK(BM_VisibilityRoundAutoHide);
BENCHMARK(BM_IdleWatchers)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
