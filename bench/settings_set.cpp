// Set with its file write, per second.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/startup.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/manual_clock.h"

namespace {

void BM_SetWithWrite(benchmark::State& state) {
  auto dir = std::filesystem::temp_directory_path() / ("tw-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  tw::Platform p;
  p.shell = std::make_shared<tw::fake::FakeShell>();
  p.os = std::make_shared<tw::fake::FakeDesktop>();
  p.clock = std::make_shared<tw::fake::ManualClock>();
  p.configDir = dir.string();
  tw::TickerService svc(p, tw::Stores{tw::newStore(p.configDir)});
  int64_t v = 0;
  for (auto _ : state) {
    auto s = svc.Set(0, "volume", std::to_string(v++ % 101));
    benchmark::DoNotOptimize(s.Volume);
  }
  state.SetItemsProcessed(state.iterations());
  static_cast<tw::fake::FakeShell&>(*p.shell).drain();
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SetWithWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
