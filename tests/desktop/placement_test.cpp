// The bar windows on the fake platform: where applyNow puts the first and the
// second bar for each setting, the heights from the layout, hiding, spanning
// across monitors, the flow reports and the monitor labels.
#include "desktop/desktop_fixture.h"

namespace tw {
namespace {

using test::monitorAt;

struct Placement : test::DesktopFixture {};

TEST_F(Placement, DefaultTopBarReservesItsStrip) {
  applyNow();
  EXPECT_EQ(placed("bar"), (Rect{0, 0, 1920, 30}));
  EXPECT_TRUE(reserves("bar"));
  EXPECT_EQ(monitor(0).work.T, 30);
  EXPECT_TRUE(visible("bar"));
  EXPECT_FALSE(visible("bar2")) << "no line on bar 2";
  EXPECT_FALSE(reserves("bar2"));
  EXPECT_TRUE(svc->bars.shown);
  EXPECT_FALSE(svc->bars.shown2);
  EXPECT_TRUE(win("bar")->ignoresMouse()) << "pass-through outside the tool zone";
  auto settings = fake.shell->eventsNamed("settings");
  ASSERT_EQ(settings.size(), 1u);
  EXPECT_EQ(settings[0].data["position"], "top");
}

struct GeometryCase {
  const char* what;
  std::vector<fake::FakeMonitor> monitors;
  std::vector<std::pair<const char*, const char*>> settings;
  std::vector<BarLine> lines;
  Rect bar, bar2;  // empty: hidden
  bool barReserves, bar2Reserves;
  bool shown = true;  // false: placed, but out of sight (auto-hide)
};

TEST_F(Placement, GeometryTable) {
  const Rect full{0, 0, 1920, 1080};
  const std::vector<BarLine> twoBars{{1, 0}, {1, 1}, {2, 3}};
  GeometryCase cases[] = {
      {"top, two lines", {monitorAt(full, true)}, {}, {{1, 0}, {1, 1}}, {0, 0, 1920, 60}, {}, true, false},
      {"bottom with a second bar at the top", {monitorAt(full, true)}, {{"position", "bottom"}}, twoBars,
       {0, 1020, 1920, 1080}, {0, 0, 1920, 30}, true, true},
      {"top with a second bar at the bottom", {monitorAt(full, true)}, {}, twoBars, {0, 0, 1920, 60},
       {0, 1050, 1920, 1080}, true, true},
      {"free with its second bar at the bottom", {monitorAt(full, true)}, {{"position", "free"}, {"freeY", "0.5"}},
       twoBars, {0, 540, 1920, 600}, {0, 1050, 1920, 1080}, false, true},
      {"float reserves nothing", {monitorAt(full, true, 96, 0, 48)}, {{"position", "bottom"}, {"space", "float"}},
       twoBars, {0, 972, 1920, 1032}, {0, 0, 1920, 30}, false, false},
      {"auto-hide reserves nothing", {monitorAt(full, true)}, {{"autoHide", "on"}}, twoBars, {0, 0, 1920, 60},
       {0, 1050, 1920, 1080}, false, false, false},
      {"taskbar at the top, 150 %", {monitorAt(full, true, 144, 40)}, {}, twoBars, {0, 40, 1920, 130},
       {0, 1035, 1920, 1080}, true, true},
      {"taskbar at the bottom, bar at the bottom", {monitorAt(full, true, 96, 0, 48)}, {{"position", "bottom"}},
       twoBars, {0, 972, 1920, 1032}, {0, 0, 1920, 30}, true, true},
      {"second monitor chosen", {monitorAt(full, true), monitorAt({1920, 0, 3200, 1024}, false, 120)},
       {{"monitor", "2"}}, twoBars, {1920, 0, 3200, 75}, {1920, 986, 3200, 1024}, true, true},
      {"style outside 0–5 adds nothing", {monitorAt(full, true)}, {}, {{1, 0}, {1, 9}, {2, -1}}, {0, 0, 1920, 30},
       {}, true, false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    svc->settingsStore->update([](Settings& s) { s = builtInSettings(); });
    fake.os->setMonitors(c.monitors);
    setLines(c.lines);
    for (auto& [k, v] : c.settings) {
      if (std::string(k) == "freeY")  // only a drag sets it
        svc->settingsStore->update([v = std::stod(v)](Settings& st) { st.FreeY = v; });
      else
        svc->Set(0, k, v);
    }
    applyNow();
    EXPECT_EQ(placed("bar"), c.bar);
    EXPECT_EQ(visible("bar"), c.shown);
    EXPECT_EQ(reserves("bar"), c.barReserves);
    if (c.bar2.empty()) {
      EXPECT_FALSE(visible("bar2"));
      EXPECT_FALSE(svc->bars.shown2);
    } else {
      EXPECT_EQ(placed("bar2"), c.bar2);
      EXPECT_EQ(visible("bar2"), c.shown);
      EXPECT_TRUE(win("bar2")->ignoresMouse());
    }
    EXPECT_EQ(reserves("bar2"), c.bar2Reserves);
    // Leave nothing reserved for the next case.
    svc->releaseAll();
  }
}

TEST_F(Placement, BarHeightIsTheSumOfItsLineHeights) {
  svc->Set(2, "size", "16");
  setLines({{1, 0}, {1, 1}});
  applyNow();
  EXPECT_EQ(placed("bar").height(), 30 + 37);
  svc->Set(1, "rows", "2");
  applyNow();
  EXPECT_EQ(placed("bar").height(), 51 + 37);  // round(13 × 3.9)
}

TEST_F(Placement, SecondBarGoesAwayWithItsLines) {
  setLines({{1, 0}, {2, 3}});
  applyNow();
  ASSERT_TRUE(visible("bar2"));
  ASSERT_TRUE(reserves("bar2"));
  setLines({{1, 0}});
  applyNow();
  EXPECT_FALSE(visible("bar2"));
  EXPECT_FALSE(reserves("bar2"));
  EXPECT_EQ(monitor(0).work, (Rect{0, 30, 1920, 1080}));
}

TEST_F(Placement, HiddenReleasesEveryReservationAndHidesEveryWindow) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  setLines({{1, 0}, {2, 3}});
  set("span", "join");
  applyNow();
  ASSERT_EQ(reservationCount(), 3u);
  ASSERT_TRUE(visible("bar-s1"));

  toggleHidden(*svc);
  fake.shell->drain();
  EXPECT_EQ(reservationCount(), 0u);
  EXPECT_EQ(monitor(0).work, monitor(0).monitor);
  EXPECT_EQ(monitor(1).work, monitor(1).monitor);
  for (const char* w : {"bar", "bar2", "bar-s1"}) EXPECT_FALSE(visible(w)) << w;
  EXPECT_FALSE(svc->bars.shown);
  EXPECT_FALSE(svc->bars.shown2);

  toggleHidden(*svc);
  fake.shell->drain();
  EXPECT_EQ(reservationCount(), 3u);
  for (const char* w : {"bar", "bar2", "bar-s1"}) EXPECT_TRUE(visible(w)) << w;
}

TEST_F(Placement, TrayFollowsTheSettings) {
  buildTray(*svc, "");
  toggleHidden(*svc);
  fake.shell->drain();
  auto find = [&](const std::string& id) {
    std::function<const TrayItem*(const std::vector<TrayItem>&)> walk = [&](const std::vector<TrayItem>& items) {
      for (auto& i : items) {
        if (i.id == id) return &i;
        if (auto* f = walk(i.children)) return f;
      }
      return static_cast<const TrayItem*>(nullptr);
    };
    auto tray = fake.shell->tray();
    auto* item = walk(tray);
    return item ? item->checked : false;
  };
  EXPECT_FALSE(find(svc->miShow));
  toggleMouse(*svc);
  fake.shell->drain();
  EXPECT_TRUE(find(svc->miTake));
  EXPECT_FALSE(find(svc->miPass));
  EXPECT_FALSE(win("bar")->ignoresMouse());
}

struct JoinCase {
  const char* what;
  const char* handle;
  int64_t barMonitor;                     // enumeration index of the first bar's monitor
  std::vector<int64_t> spanMonitors;      // of span windows 1, 2
  std::vector<std::vector<int64_t>> info;  // SpanInfo of bar, bar-s1, bar-s2
};

TEST_F(Placement, JoinThreeMonitors) {
  // Enumerated middle, left, right: the spanning order is by left edge.
  const std::vector<fake::FakeMonitor> three = {monitorAt({1920, 0, 3840, 1080}, true),
                                                monitorAt({0, 0, 1920, 1080}, false),
                                                monitorAt({3840, 0, 5120, 1024}, false)};
  JoinCase cases[] = {
      {"handle right", "right", 3, {2, 1}, {{2, 3}, {0, 3}, {1, 3}}},
      {"handle left", "left", 2, {1, 3}, {{0, 3}, {1, 3}, {2, 3}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.os->setMonitors(three);
    set("span", "join");
    set("handle", c.handle);
    applyNow();
    EXPECT_EQ(svc->bars.edge.target, c.barMonitor);
    EXPECT_EQ(placed("bar").L, monitor(c.barMonitor - 1).monitor.L);
    EXPECT_EQ(svc->bars.edge2.target, c.barMonitor) << "the second bar sits on the first bar's monitor";
    {
      std::lock_guard lock(svc->bars.spanM);
      ASSERT_EQ(svc->bars.spans.size(), 2u);
      for (size_t j = 0; j < 2; ++j) {
        EXPECT_EQ(svc->bars.spans[j].name, "bar-s" + std::to_string(j + 1));
        EXPECT_EQ(svc->bars.spans[j].edge->target, c.spanMonitors[j]);
        EXPECT_TRUE(svc->bars.spans[j].active);
      }
    }
    for (size_t j = 0; j < 2; ++j) {
      std::string name = "bar-s" + std::to_string(j + 1);
      EXPECT_EQ(placed(name).L, monitor(c.spanMonitors[j] - 1).monitor.L) << name;
      EXPECT_EQ(placed(name).height(), 30) << name;
      EXPECT_TRUE(reserves(name)) << name;
      EXPECT_TRUE(visible(name)) << name;
      EXPECT_TRUE(win(name)->ignoresMouse()) << name;
    }
    EXPECT_EQ(spanInfo(svc->bars, "bar"), c.info[0]);
    EXPECT_EQ(spanInfo(svc->bars, "bar-s1"), c.info[1]);
    EXPECT_EQ(spanInfo(svc->bars, "bar-s2"), c.info[2]);
    EXPECT_EQ(spanInfo(svc->bars, "bar2"), (std::vector<int64_t>{0, 1}));
  }
}

TEST_F(Placement, ThreeMonitorsToTwoAndBackReusesTheSpanWindow) {
  const auto m1 = monitorAt({0, 0, 1920, 1080}, true), m2 = monitorAt({1920, 0, 3840, 1080}, false),
             m3 = monitorAt({3840, 0, 5760, 1080}, false);
  fake.os->setMonitors({m1, m2, m3});
  set("span", "join");
  applyNow();
  auto* s2 = win("bar-s2");
  ASSERT_NE(s2, nullptr);
  size_t windows = fake.shell->windows().size();

  fake.os->setMonitors({m1, m2});
  applyNow();
  EXPECT_FALSE(s2->visible());
  EXPECT_FALSE(reserves("bar-s2"));
  EXPECT_TRUE(visible("bar-s1"));
  {
    std::lock_guard lock(svc->bars.spanM);
    EXPECT_TRUE(svc->bars.spans[0].active);
    EXPECT_FALSE(svc->bars.spans[1].active);
  }
  EXPECT_EQ(spanInfo(svc->bars, "bar"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(spanInfo(svc->bars, "bar-s1"), (std::vector<int64_t>{0, 2}));

  fake.os->setMonitors({m1, m2, m3});
  applyNow();
  EXPECT_EQ(fake.shell->windows().size(), windows) << "no window made";
  EXPECT_EQ(win("bar-s2"), s2);
  EXPECT_TRUE(s2->visible());
  EXPECT_EQ(spanInfo(svc->bars, "bar"), (std::vector<int64_t>{2, 3}));
}

TEST_F(Placement, JoinWithOneMonitorIsOne) {
  set("span", "join");
  applyNow();
  EXPECT_TRUE(svc->bars.spans.empty());
  EXPECT_EQ(svc->bars.spanPos, (std::map<std::string, int>{{"bar", 0}}));
  EXPECT_EQ(spanInfo(svc->bars, "bar"), (std::vector<int64_t>{0, 1}));
}

TEST_F(Placement, SpanningBackToOneReleasesTheSpanWindows) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  set("span", "join");
  applyNow();
  ASSERT_TRUE(reserves("bar-s1"));
  set("span", "one");
  EXPECT_FALSE(reserves("bar-s1"));
  EXPECT_FALSE(visible("bar-s1"));
  EXPECT_EQ(svc->bars.edge.target, 0);
  EXPECT_EQ(placed("bar").L, 0);
  EXPECT_EQ(svc->bars.spanPos, (std::map<std::string, int>{{"bar", 0}}));
}

TEST_F(Placement, NewSpanWindowIsPlacedAgainLater) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  set("span", "join");
  int before = eventCount("settings");
  ASSERT_TRUE(fake.clock->waitForSleep(Millis{800}));
  fake.clock->advance(Millis{800});
  EXPECT_TRUE(eventually([&] { return eventCount("settings") == before + 1; }));
}

TEST_F(Placement, SpanDecisionWaitsWhileAWindowIsBeingMade) {
  svc->bars.making = true;
  applyNow();
  EXPECT_TRUE(fake.clock->waitForSleep(Millis{500}));
  svc->bars.making = false;
  int before = eventCount("settings");
  fake.clock->advance(Millis{500});
  EXPECT_TRUE(eventually([&] { return eventCount("settings") == before + 1; }));
}

TEST_F(Placement, StrayBarWindowsAreClosed) {
  WindowOptions o = windowTable().front();
  o.name = "bar-s7";
  auto* stray = fake.shell->createWindow(o);
  applyNow();
  EXPECT_TRUE(static_cast<fake::FakeWindow*>(stray)->closed());
  EXPECT_NE(win("bar2"), nullptr) << "bar2 is not a stray";
}

TEST_F(Placement, FlowsInBarOrder) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  set("span", "join");
  fake.shell->clearEvents();
  reportFlow(svc->bars, "bar2", {9});
  reportFlow(svc->bars, "bar-s1", {10, 20});
  reportFlow(svc->bars, "bar", {30.5});
  auto flows = fake.shell->eventsNamed("flows");
  ASSERT_EQ(flows.size(), 3u);
  EXPECT_EQ(flows[0].data, Json::parse("[[], []]")) << "bar2's report is stored, not sent";
  EXPECT_EQ(flows[1].data, Json::parse("[[10.0, 20.0], []]"));
  EXPECT_EQ(flows[2].data, Json::parse("[[10.0, 20.0], [30.5]]"));
  EXPECT_EQ(flows[2].window, "");
  EXPECT_EQ(svc->bars.flows.at("bar2"), (std::vector<double>{9}));
}

TEST_F(Placement, FlowsAreKeptOnlyForBarWindowsThatExist) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  set("span", "join");
  // A page may name anything: forty names once kept 589 MB.
  for (int i = 0; i < 40; ++i) reportFlow(svc->bars, "x" + std::to_string(i), std::vector<double>(1000, 1.0));
  reportFlow(svc->bars, "bar-s1", {10});
  reportFlow(svc->bars, "bar", {30});
  EXPECT_EQ(svc->bars.flows.size(), 2u);
  // The span window goes with the second monitor; its report goes with it.
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true)});
  applyNow();
  fake.shell->drain();
  reportFlow(svc->bars, "bar", {31});
  EXPECT_EQ(svc->bars.flows.count("bar-s1"), 0u);
  EXPECT_EQ(svc->bars.flows.at("bar"), (std::vector<double>{31}));

  Registry r;
  svc->bind(r);
  EXPECT_TRUE(r.call("ReportFlow", Json::array({"bar", std::vector<double>(kMaxFlowNumbers, 2.0)})).ok());
  auto tooMany = r.call("ReportFlow", Json::array({"bar", std::vector<double>(kMaxFlowNumbers + 1, 2.0)}));
  ASSERT_FALSE(tooMany.ok());
  EXPECT_EQ(tooMany.error(), "ReportFlow: argument 2 has the wrong type");
}

TEST_F(Placement, ACardPositionOutsideTheIntegersIsTheWrongType) {
  Registry r;
  svc->bind(r);
  for (double x : {1e20, -1e20, 3e9, -3e9, 1.7e308}) {
    auto res = r.call("OpenCard", Json::array({"bar", "BTC", x}));
    ASSERT_FALSE(res.ok()) << x;
    EXPECT_EQ(res.error(), "OpenCard: argument 3 has the wrong type") << x;
  }
  fake.shell->drain();
  EXPECT_EQ(svc->bars.cardSym.get(), "");
}

TEST_F(Placement, BoundOperations) {
  fake.os->setMonitors({monitorAt({0, 0, 2560, 1440}, true), monitorAt({2560, 0, 4480, 1080}, false)});
  Registry r;
  svc->bind(r);
  EXPECT_EQ(r.call("Monitors", Json::array()).value(), Json::parse(R"(["1 · 2560 × 1440 · main", "2 · 1920 × 1080"])"));
  EXPECT_EQ(r.call("SpanInfo", Json::parse(R"(["bar"])")).value(), Json::parse("[0, 1]"));
  EXPECT_TRUE(r.call("ReportFlow", Json::parse(R"(["bar", [1, 2.5]])")).ok());
  fake.shell->drain();
  auto flows = fake.shell->eventsNamed("flows");
  ASSERT_EQ(flows.size(), 1u);
  EXPECT_EQ(flows[0].data, Json::parse("[[1.0, 2.5]]"));
  EXPECT_FALSE(r.call("ReportFlow", Json::parse(R"(["bar", "x"])")).ok());
  // Nothing known of BTC yet: an empty quote.
  auto unknown = r.call("Quote", Json::parse(R"(["BTC"])"));
  ASSERT_TRUE(unknown.ok());
  EXPECT_EQ(unknown.value().value("price", -1.0), 0.0);
  svc->cardQuote = [](const std::string& sym) { return Json{{"sym", sym}}; };
  EXPECT_EQ(r.call("Quote", Json::parse(R"(["ETH"])")).value()["sym"], "ETH");
  for (const char* op : {"StartDrag", "OpenCard", "CloseCard"}) EXPECT_TRUE(r.has(op)) << op;
}

TEST_F(Placement, MonitorLabelsPrimaryNotFirst) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, false), monitorAt({1920, 0, 4480, 1440}, true)});
  EXPECT_EQ(monitorLabels(svc->bars), (std::vector<std::string>{"1 · 1920 × 1080", "2 · 2560 × 1440 · main"}));
}

TEST_F(Placement, WatchScreensReplacesAfterAChange) {
  applyNow();
  svc->tasks.spawn([this](std::stop_token stop) { watchScreens(svc->bars, stop); });
  // One check: the watcher wakes, looks, and has gone back to sleep.
  auto tick = [&] {
    ASSERT_TRUE(fake.clock->waitForSleep(Millis{3000}));
    fake.clock->advance(Millis{3000});
    ASSERT_TRUE(fake.clock->waitForSleep(Millis{3000}));
    fake.shell->drain();
  };
  int base = eventCount("settings");
  tick();  // the first look only remembers
  tick();  // nothing changed
  EXPECT_EQ(eventCount("settings"), base);

  // A new resolution: placed again within one check.
  fake.os->setMonitors({monitorAt({0, 0, 2560, 1440}, true)});
  tick();
  ASSERT_TRUE(eventually([&] { return eventCount("settings") == base + 1; }));
  EXPECT_EQ(placed("bar"), (Rect{0, 0, 2560, 30}));

  // A DPI change alone counts too.
  tick();
  base = eventCount("settings");
  fake.os->setMonitors({monitorAt({0, 0, 2560, 1440}, true, 144)});
  tick();
  ASSERT_TRUE(eventually([&] { return eventCount("settings") == base + 1; }));
  EXPECT_EQ(placed("bar").height(), 45);

  // While hidden nothing is checked.
  svc->settingsStore->update([](Settings& s) { s.Hidden = true; });
  base = eventCount("settings");
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true)});
  tick();
  EXPECT_EQ(eventCount("settings"), base);
}

}  // namespace
}  // namespace tw
