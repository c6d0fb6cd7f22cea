// Pages call bound operations and receive events through WebKit: a page of
// the test's own speaks the bridge protocol the real pages use.
#include <thread>

#include "shell_fixture.h"

namespace tw::test {
namespace {

const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/bridge-test.js"></script></head><body>bridge test</body></html>)";

// The protocol: post JSON.stringify({id, call, args}); answers and events
// come back through window.__tickwell.receive.
const char* kScript = R"(
const pending = new Map();
let next = 1;
function call(name, ...args) {
  return new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    window.webkit.messageHandlers.tickwell.postMessage(JSON.stringify({ id, call: name, args }));
  });
}
window.__tickwell = {
  receive(m) {
    if ('id' in m) {
      const p = pending.get(m.id);
      pending.delete(m.id);
      if ('error' in m) p.reject(m.error); else p.resolve(m.result);
    } else if ('event' in m) {
      call('Report', 'event:' + m.event + '@' + window.__tickwellWindow, m.data);
    }
  },
};
(async () => {
  const r = await call('Echo', window.__tickwellWindow, 41);
  await call('Report', 'echo@' + window.__tickwellWindow, r);
  try { await call('Fails'); } catch (e) { await call('Report', 'error@' + window.__tickwellWindow, e); }
  try { await call('NoSuchCall'); } catch (e) { await call('Report', 'unknown@' + window.__tickwellWindow, e); }
  await call('Report', 'ready@' + window.__tickwellWindow, null);
})();
)";

class BridgeTest : public ShellTest {
 protected:
  struct Reports {
    std::mutex m;
    std::map<std::string, Json> got;
    std::vector<std::string> order;
  } reports;

  bool has(const std::string& kind) {
    std::lock_guard lock(reports.m);
    return reports.got.count(kind) > 0;
  }
  Json get(const std::string& kind) {
    std::lock_guard lock(reports.m);
    return reports.got[kind];
  }

  void SetUp() override {
    ShellTest::SetUp();
    options.assets = [](const std::string& path) -> std::optional<std::string> {
      if (path == "/index.html") return std::string(kPage);
      if (path == "/assets/bridge-test.js") return std::string(kScript);
      return std::nullopt;
    };
    registry.bindFn("Echo", [this](std::string window, int64_t n) {
      // Calls run away from the UI thread, so they may wait for it.
      bool offUi = !shell->onUiThread();
      bool ranOnUi = false;
      shell->runOnUi([&] { ranOnUi = shell->onUiThread(); });
      return Json{{"window", window}, {"n", n + 1}, {"offUi", offUi}, {"ranOnUi", ranOnUi}};
    });
    registry.bindFn("Fails", []() -> Result<Json> { return fail("it failed"); });
    registry.bindFn("Report", [this](std::string kind, Json value) {
      std::lock_guard lock(reports.m);
      reports.got[kind] = value;
      reports.order.push_back(kind);
    });
  }
};

TEST_F(BridgeTest, CallsAndEventsMakeTheRoundTrip) {
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/index.html";
  WindowOptions other = bar;
  other.name = "other";
  shell->createWindow(bar);
  shell->createWindow(other);

  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("ready@bar") && has("ready@other"); })) << "the pages never got ready";
    EXPECT_EQ(get("echo@bar"), (Json{{"window", "bar"}, {"n", 42}, {"offUi", true}, {"ranOnUi", true}}));
    EXPECT_EQ(get("echo@other")["window"], "other");
    EXPECT_EQ(get("error@bar"), "it failed");
    EXPECT_TRUE(get("unknown@bar").is_string());

    // An event to every window, then one to a single window.
    shell->emit("ping", Json{{"x", 1}, {"text", "ünïcode \"quoted\" </script>"}});
    ASSERT_TRUE(waitFor([&] { return has("event:ping@bar") && has("event:ping@other"); }));
    EXPECT_EQ(get("event:ping@bar"), (Json{{"x", 1}, {"text", "ünïcode \"quoted\" </script>"}}));

    shell->emit("only", 7, "other");
    shell->emit("after", nullptr);
    ASSERT_TRUE(waitFor([&] { return has("event:after@bar") && has("event:after@other"); }));
    EXPECT_EQ(get("event:only@other"), 7);
    EXPECT_FALSE(has("event:only@bar")) << "an event for one window reached another";
  });
}

}  // namespace
}  // namespace tw::test
