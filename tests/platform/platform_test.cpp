// Small platform pieces: endpoints file, web addresses, files, the registry's
// typed binding, and the manual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>

#include "platform/endpoints.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/manual_clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

TEST(Endpoints, FileOverridesKnownNamesAndListsExchanges) {
  test::TempDir dir;
  dir.write("e.json", R"({"coinbaseRest": "http://127.0.0.1:1", "api": "http://127.0.0.1:2",
                         "upbitRest": "http://127.0.0.1:5", "kraken": "http://127.0.0.1:3", "bad": 5})");
  auto e = loadEndpoints(dir.file("e.json"));
  ASSERT_TRUE(e.ok()) << e.error();
  EXPECT_EQ(e->coinbaseRest, "http://127.0.0.1:1");
  EXPECT_EQ(e->api, "http://127.0.0.1:2");
  EXPECT_EQ(e->upbitRest, "http://127.0.0.1:5");
  EXPECT_EQ(e->exchanges.count("upbitRest"), 0u);
  EXPECT_EQ(e->binanceWs, Endpoints{}.binanceWs);
  EXPECT_EQ(e->exchange("kraken", "https://api.kraken.com"), "http://127.0.0.1:3");
  EXPECT_EQ(e->exchange("bybit", "https://api.bybit.com"), "https://api.bybit.com");
  EXPECT_EQ(e->exchanges.count("bad"), 0u);
  EXPECT_FALSE(e->plainLoopback) << "off unless the file turns it on";
  dir.write("loop.json", R"({"telegram": "http://127.0.0.1:4", "plainLoopback": true})");
  auto loop = loadEndpoints(dir.file("loop.json"));
  ASSERT_TRUE(loop.ok()) << loop.error();
  EXPECT_TRUE(loop->plainLoopback);
  EXPECT_EQ(loop->telegram, "http://127.0.0.1:4");
  EXPECT_EQ(loop->exchanges.count("plainLoopback"), 0u);
  dir.write("bad.json", "[1]");
  EXPECT_FALSE(loadEndpoints(dir.file("bad.json")).ok());
  EXPECT_FALSE(loadEndpoints(dir.file("missing.json")).ok());
}

TEST(WebAddress, OnlyHttpAndHttps) {
  struct {
    const char* url;
    bool ok;
  } cases[] = {{"https://example.com/x", true}, {"HTTP://example.com", true}, {"http://", false},
               {"file:///etc/passwd", false},    {"javascript:alert(1)", false}, {"ms-settings:startupapps", false},
               {"", false},                      {" https://x", false}};
  for (auto& c : cases) EXPECT_EQ(isWebAddress(c.url), c.ok) << c.url;

  // Control characters and white space anywhere: an opener could split the
  // address there and take the rest for its own options.
  const char* blanks[] = {
      "https://www.coinbase.com/advanced-trade/spot/BTC\" --incognito --user-data-dir=evil \"x-USD",
      "https://x.example/a\tb", "https://x.example/a\nb", "https://x.example/a\rb", "https://x.example/\x01",
      "https://x.example/\x7f", "https://x.example/\u0085", "https://x.example/\u00A0", "https://x.example/\u1680",
      "https://x.example/\u2003", "https://x.example/\u2028", "https://x.example/\u2029", "https://x.example/\u202F",
      "https://x.example/\u205F", "https://x.example/\u3000", "https://x.example/ ",
  };
  for (const char* url : blanks) EXPECT_FALSE(isWebAddress(url)) << url;
  // Escaped, or characters that are neither: kept.
  for (const char* url : {"https://x.example/a%20b%0A", "https://x.example/%E2%80%A8", "https://x.example/é/삼성",
                          "https://x.example/\u200B", "https://x.example/?q=a+b"})
    EXPECT_TRUE(isWebAddress(url)) << url;
}

TEST(Files, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  test::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir.file("a.json"), "first").ok());
  ASSERT_TRUE(writeFileAtomic(dir.file("a.json"), "second").ok());
  EXPECT_EQ(*readFile(dir.file("a.json")), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_FALSE(writeFileAtomic(dir.file("missing/a.json"), "x").ok());
  EXPECT_FALSE(readFile(dir.file("a.json"), 3).has_value());  // over the size limit
}

// On Windows a file open for reading (without delete sharing) cannot be
// replaced while it is open: a report read at the moment the alert log is
// rewritten must not make the rewrite fail.
TEST(Files, AtomicWriteReplacesAFileThatAReaderHoldsOpenForAMoment) {
  test::TempDir dir;
  const std::string path = dir.file("alerts.jsonl");
  ASSERT_TRUE(writeFileAtomic(path, "old").ok());
  auto reader = std::make_unique<std::ifstream>(path, std::ios::binary);
  ASSERT_TRUE(reader->is_open());
  std::thread closer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reader.reset();
  });
  auto written = writeFileAtomic(path, "new");
  closer.join();
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(*readFile(path), "new");
}

TEST(Registry, TypedBindingConvertsArgumentsAndResults) {
  Registry r;
  r.bindFn("Add", [](int64_t a, int64_t b) { return a + b; });
  r.bindFn("Greet", [](std::string name, bool loud) { return loud ? "HI " + name : "hi " + name; });
  r.bindFn("Fails", []() -> Result<int> { return fail("That did not work."); });
  r.bindFn("Nothing", []() {});
  r.bindFn("Throws", []() -> int { throw std::runtime_error("inner"); });
  EXPECT_EQ(*r.call("Add", Json::array({2, 3})), 5);
  EXPECT_EQ(*r.call("Add", Json::array({2.0, 3})), 5);  // whole floats are integers
  EXPECT_FALSE(r.call("Add", Json::array({2.5, 3})).ok());
  EXPECT_FALSE(r.call("Add", Json::array({"2", 3})).ok());
  EXPECT_EQ(*r.call("Greet", Json::array({"ann", true})), "HI ann");
  EXPECT_FALSE(r.call("Greet", Json::array({"ann", 1})).ok());
  EXPECT_EQ(r.call("Fails", Json::array()).error(), "That did not work.");
  EXPECT_TRUE(r.call("Nothing", Json::array())->is_null());
  EXPECT_EQ(r.call("Throws", Json::array()).error(), "Throws: inner");
  EXPECT_EQ(r.nameOf(fnv1a("Add")), "Add");
  EXPECT_EQ(fnv1a(""), 2166136261u);
  EXPECT_EQ(fnv1a("a"), 0xe40c292cu);
}

// Names found by their 32-bit hash are still compared whole: a made-up name
// with the hash of a bound one runs nothing, and no two bound names may
// share a hash.
TEST(Registry, MatchesNamesWholeNotByTheirHash) {
  Registry r;
  r.bindFn("Set", []() { return 1; });
  r.bindFn("AppVersion", []() { return 2; });
  ASSERT_EQ(fnv1a("TL0agB6"), fnv1a("Set"));
  ASSERT_EQ(fnv1a("neGaf4r"), fnv1a("AppVersion"));
  EXPECT_EQ(*r.call("Set", Json::array()), 1);
  for (const char* other : {"TL0agB6", "neGaf4r"})
    EXPECT_EQ(r.call(other, Json::array()).error(), "unknown operation") << other;
  EXPECT_FALSE(r.has("TL0agB6"));
  EXPECT_THROW(r.bindFn("TL0agB6", []() { return 3; }), std::logic_error);
  EXPECT_EQ(*r.call("Set", Json::array()), 1) << "a refused name took the place of the bound one";
  EXPECT_NO_THROW(r.bindFn("Set", []() { return 4; }));  // the same name again replaces it
  EXPECT_EQ(*r.call("Set", Json::array()), 4);
}

// A number out of the parameter's range is the wrong type, as a text is:
// converting it would be undefined (a double beyond int64) or wrap.
TEST(Registry, RefusesWholeNumbersTheParameterCannotHold) {
  Registry r;
  r.bindFn("Wide", [](int64_t n) { return n; });
  r.bindFn("Narrow", [](int n) { return n; });
  r.bindFn("Count", [](uint32_t n) { return n; });
  struct Case {
    const char* op;
    Json arg;
    std::optional<int64_t> taken;  // nullopt: refused
  } cases[] = {
      {"Wide", 1e20, std::nullopt},
      {"Wide", 9.3e18, std::nullopt},
      {"Wide", 9223372036854775808.0, std::nullopt},  // 2^63
      {"Wide", -9223372036854775808.0, INT64_MIN},
      {"Wide", -9.3e18, std::nullopt},
      {"Wide", 9007199254740992.0, 9007199254740992},  // 2^53
      {"Wide", std::numeric_limits<uint64_t>::max(), std::nullopt},
      {"Wide", INT64_MAX, INT64_MAX},
      {"Wide", -0.0, 0},
      {"Wide", 2.5, std::nullopt},
      {"Narrow", 2147483647.0, 2147483647},
      {"Narrow", 2147483648.0, std::nullopt},
      {"Narrow", int64_t{1} << 40, std::nullopt},
      {"Narrow", -2147483648.0, INT32_MIN},
      {"Narrow", -2147483649.0, std::nullopt},
      {"Count", -1, std::nullopt},
      {"Count", -1.0, std::nullopt},
      {"Count", 4294967295.0, 4294967295},
      {"Count", 4294967296.0, std::nullopt},
  };
  for (auto& c : cases) {
    auto got = r.call(c.op, Json::array({c.arg}));
    if (c.taken) {
      ASSERT_TRUE(got.ok()) << c.op << "(" << c.arg.dump() << "): " << got.error();
      EXPECT_EQ(got->get<int64_t>(), *c.taken) << c.op << "(" << c.arg.dump() << ")";
    } else {
      EXPECT_EQ(got.ok() ? "" : got.error(), std::string(c.op) + ": argument 1 has the wrong type")
          << c.op << "(" << c.arg.dump() << ")";
    }
  }
}

TEST(ManualClock, SleepersWakeOnlyWhenTheirTimeComes) {
  fake::ManualClock clock;
  std::atomic<int> woke{0};
  std::jthread sleeper([&](std::stop_token st) {
    if (clock.sleepFor(Millis{1000}, st)) ++woke;
  });
  ASSERT_TRUE(clock.waitForSleep(Millis{1000}));
  clock.advance(Millis{999});
  EXPECT_TRUE(clock.waitForSleep(Millis{1}));
  EXPECT_EQ(woke, 0);
  clock.advance(Millis{1});
  sleeper.join();
  EXPECT_EQ(woke, 1);

  std::jthread stopped([&](std::stop_token st) {
    if (!clock.sleepFor(Millis{1000}, st)) woke += 10;
  });
  ASSERT_TRUE(clock.waitForSleepers(1));
  stopped.request_stop();
  stopped.join();
  EXPECT_EQ(woke, 11);
}

TEST(FakeDesktop, ParsesMonitorSpecs) {
  auto m = fake::FakeDesktop::parseMonitors("1920x1080,1280x1024@1.5,800x600+4000+100");
  ASSERT_TRUE(m.ok()) << m.error();
  ASSERT_EQ(m->size(), 3u);
  EXPECT_TRUE((*m)[0].primary);
  EXPECT_EQ((*m)[1].monitor, (Rect{1920, 0, 3200, 1024}));
  EXPECT_EQ((*m)[1].dpi, 144u);
  EXPECT_EQ((*m)[2].monitor, (Rect{4000, 100, 4800, 700}));
  for (const char* bad : {"", "x", "0x100", "100x100@0", "100x100+5"})
    EXPECT_FALSE(fake::FakeDesktop::parseMonitors(bad).ok()) << bad;
}

}  // namespace
}  // namespace tw
