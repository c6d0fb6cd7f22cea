#pragma once
// The service with its windows on the fake platform, a settable line layout,
// and the fake desktop showing a window when it is placed, as the system does.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "app/startup.h"
#include "app/ticker_service.h"
#include "desktop/placement.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw::test {

inline fake::FakeMonitor monitorAt(Rect r, bool primary, unsigned dpi = 96, int taskTop = 0, int taskBottom = 0) {
  fake::FakeMonitor m;
  m.monitor = r;
  m.primary = primary;
  m.dpi = dpi;
  m.taskbarTop = taskTop;
  m.taskbarBottom = taskBottom;
  return m;
}

struct DesktopFixture : ::testing::Test {
  TempDir dir;
  FakePlatform fake;
  std::unique_ptr<TickerService> svc;
  std::mutex linesM;
  std::vector<BarLine> lines{{1, 0}};

  // The stores the service is made with; the settings store alone unless a
  // fixture needs quotes or decks.
  virtual Stores stores() { return Stores{newStore(dir.str())}; }

  void SetUp() override {
    fake.os->attachShell(fake.shell.get());
    svc = std::make_unique<TickerService>(fake.platform(dir.str()), stores());
    for (auto& w : windowTable()) fake.shell->createWindow(w);
    svc->bars.bar = fake.shell->window("bar");
    svc->bars.bar2 = fake.shell->window("bar2");
    svc->bars.card = fake.shell->window("card");
    svc->settingsWin = fake.shell->window("settings");
    svc->studioWin = fake.shell->window("studio");
    svc->barLines = [this] {
      std::lock_guard lock(linesM);
      return lines;
    };
  }
  void TearDown() override {
    fake.shell->drain();
    svc->tasks.stopAll();
    fake.shell->drain();
  }

  void setLines(std::vector<BarLine> l) {
    std::lock_guard lock(linesM);
    lines = std::move(l);
  }
  // Changes settings the way the pages do (with the releases Set makes) and
  // waits for the placement that follows.
  void set(const std::string& key, const std::string& value, int64_t line = 0) {
    svc->Set(line, key, value);
    fake.shell->drain();
  }
  void applyNow() {
    svc->apply();
    fake.shell->drain();
  }
  fake::FakeWindow* win(const std::string& name) { return fake.shell->fakeWindow(name); }
  bool visible(const std::string& name) {
    auto* w = win(name);
    return w && w->visible();
  }
  Rect placed(const std::string& name) {
    auto* w = win(name);
    if (!w) return {};
    return fake.os->lastPlacement(w->handle()).value_or(Rect{});
  }
  bool reserves(const std::string& name) {
    auto* w = win(name);
    return w && fake.os->reservations().count(w->handle()) > 0;
  }
  size_t reservationCount() { return fake.os->reservations().size(); }
  MonitorInfo monitor(size_t i) { return fake.os->monitors().at(i); }
  int eventCount(const std::string& name) { return static_cast<int>(fake.shell->eventsNamed(name).size()); }
  // Waits (in real time) until pred holds, draining the UI queue meanwhile.
  template <typename P>
  bool eventually(P pred) {
    for (int i = 0; i < 4000; ++i) {
      fake.shell->drain();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
};

}  // namespace tw::test
