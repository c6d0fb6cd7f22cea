// Pages call bound operations and receive events through WebKit: a page of
// the test's own speaks the bridge protocol the real pages use.
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <thread>

#include "platform/linux/render_choice.h"
#include "shell_fixture.h"

namespace tw::test {
namespace {

const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/bridge-test.js"></script></head><body>bridge test</body></html>)";

// The protocol: post JSON.stringify({id, call, args, token}); answers and events
// come back through window.__tickwell.receive.
const char* kScript = R"(
const pending = new Map();
let next = 1;
function call(name, ...args) {
  return new Promise((resolve, reject) => {
    const id = next++;
    pending.set(id, { resolve, reject });
    window.webkit.messageHandlers.tickwell.postMessage(JSON.stringify({ id, call: name, args, token: window.__tickwellToken }));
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

// A page that tries to reach the back end the ways it must not: messages
// without the window's token or with a wrong one, and a frame inside it.
const char* kForgedPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/forged.js"></script></head><body>forged</body></html>)";
const char* kForgedScript = R"(
const post = (m) => window.webkit.messageHandlers.tickwell.postMessage(JSON.stringify(m));
post({ id: 90, call: 'Report', args: ['no-token', 1] });
post({ id: 91, call: 'Report', args: ['wrong-token', 1], token: '0123456789abcdef0123456789abcdef' });
const frame = document.createElement('iframe');
frame.src = '/frame.html';
document.body.appendChild(frame);
setTimeout(() => post({ id: 93, call: 'Report', args: ['done', 1], token: window.__tickwellToken }), 1500);
)";
const char* kFramePage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/frame.js"></script></head><body>frame</body></html>)";
const char* kFrameScript = R"(
const post = (m) => window.webkit.messageHandlers.tickwell.postMessage(JSON.stringify(m));
post({ id: 92, call: 'Report', args: ['frame', 1], token: parent.__tickwellToken });
)";

// A page whose first calls all wait on something outside (more of them than
// the shell has workers for quick calls), and whose next call does not.
const char* kStallPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/stall.js"></script></head><body>stall</body></html>)";
const char* kStallScript = R"(
let next = 1;
const pending = new Map();
function call(name, ...args) {
  return new Promise((resolve) => {
    const id = next++;
    pending.set(id, resolve);
    window.webkit.messageHandlers.tickwell.postMessage(JSON.stringify({ id, call: name, args, token: window.__tickwellToken }));
  });
}
window.__tickwell = { receive(m) { if ('id' in m) { pending.get(m.id)(m.result); pending.delete(m.id); } } };
for (let i = 0; i < 8; i++) call('Stall');
call('Report', 'quick', 1);
)";

// A page of ours whose messages cannot be read: each is posted as raw text
// with the window's token, and every one must be answered with an error.
const char* kBrokenPage = R"(<!doctype html><html><head><meta charset="utf-8">
<script type="module" src="/assets/broken.js"></script></head><body>broken</body></html>)";
const char* kBrokenScript = R"(
const token = window.__tickwellToken;
const waiting = new Map();
window.__tickwell = { receive(m) { const done = waiting.get(m.id); waiting.delete(m.id); if (done) done(m); } };
const post = (id, text) => new Promise((done) => {
  waiting.set(id, done);
  window.webkit.messageHandlers.tickwell.postMessage(text);
});
(async () => {
  const answers = [];
  answers.push(await post(21, `{"id":21,"call":"Report","args":["\\ud800",1],"token":"${token}"}`));
  answers.push(await post(22, `{"id":22,"call":"Report","args":["x",1e400],"token":"${token}"}`));
  answers.push(await post(23, `{"id":23,"call":"Report","args":["x",1],"token":"${token}"} and more`));
  const deep = "[".repeat(50000) + "]".repeat(50000);
  answers.push(await post(24, `{"id":24,"call":"Report","args":["x",${deep}],"token":"${token}"}`));
  window.webkit.messageHandlers.tickwell.postMessage(
    JSON.stringify({ id: 25, call: 'Report', args: ['broken', answers], token }));
})();
)";

// Starting WebKit's processes and loading a first page takes seconds, many
// more on a busy machine.
constexpr std::chrono::seconds kFirstPage{40};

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
      if (path == "/forged.html") return std::string(kForgedPage);
      if (path == "/assets/forged.js") return std::string(kForgedScript);
      if (path == "/frame.html") return std::string(kFramePage);
      if (path == "/assets/frame.js") return std::string(kFrameScript);
      if (path == "/stall.html") return std::string(kStallPage);
      if (path == "/assets/stall.js") return std::string(kStallScript);
      if (path == "/broken.html") return std::string(kBrokenPage);
      if (path == "/assets/broken.js") return std::string(kBrokenScript);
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
    ASSERT_TRUE(waitFor([&] { return has("ready@bar") && has("ready@other"); }, kFirstPage))
        << "the pages never got ready";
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

// Where the pages are drawn in software, only the web process loads GL (it
// draws with it); this process shows its frames without a GL driver, and its
// environment is as it was, so later web processes find theirs.
TEST_F(BridgeTest, PagesDrawnInSoftwareLeaveGLToTheWebProcess) {
  if (linux_shell::renderChoice().gpu) GTEST_SKIP() << "pages are drawn with the GPU on this display";
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/index.html";
  shell->createWindow(bar);
  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("ready@bar"); }, kFirstPage)) << "the page never got ready";
    std::ifstream in("/proc/self/maps");
    std::string maps((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* driver : {"_dri.so", "libLLVM", "libEGL_mesa", "libGLX_mesa"})
      EXPECT_EQ(maps.find(driver), std::string::npos) << driver << " is loaded in the program's own process";
    for (const char* name : {"GDK_GL", "__EGL_VENDOR_LIBRARY_FILENAMES"})
      EXPECT_EQ(std::getenv(name), nullptr) << name << " was left set";
  });
}

TEST_F(BridgeTest, CallsThatWaitOutsideHoldUpNoOtherCall) {
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  std::atomic<int> stalled{0};
  registry.bindWaiting("Stall", [&]() {
    ++stalled;
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return released; });
  });
  auto release = [&] {
    std::lock_guard lock(m);
    released = true;
    cv.notify_all();
  };
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/stall.html";
  shell->createWindow(bar);
  runShell([&] {
    const bool quick = waitFor([&] { return has("quick"); }, kFirstPage);
    const bool allWaiting = waitFor([&] { return stalled.load() == 8; });
    release();
    EXPECT_TRUE(quick) << "a quick call waited behind calls that wait outside";
    EXPECT_TRUE(allWaiting) << "not every waiting call ran at once: " << stalled.load();
  });
}

TEST_F(BridgeTest, OnlyThePageItselfCanCall) {
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/forged.html";
  shell->createWindow(bar);
  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("done"); }, kFirstPage)) << "the page's own call was not answered";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(has("no-token")) << "a message without the window's token was answered";
    EXPECT_FALSE(has("wrong-token")) << "a message with a wrong token was answered";
    EXPECT_FALSE(has("frame")) << "a frame inside the page called the back end";
  });
}

TEST_F(BridgeTest, AnswersEveryCallItCannotRead) {
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/broken.html";
  shell->createWindow(bar);
  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("broken"); }, kFirstPage)) << "a call that cannot be read was not answered";
    Json answers = get("broken");
    ASSERT_EQ(answers.size(), 4u) << answers.dump();
    const char* reasons[] = {"surrogate", "number overflow", "syntax error", "nested deeper than 128 levels"};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(answers[i]["id"], 21 + static_cast<int>(i));
      std::string error = answers[i].value("error", "");
      EXPECT_EQ(error.rfind("Report: the message could not be read: ", 0), 0u) << error;
      EXPECT_NE(error.find(reasons[i]), std::string::npos) << error;
    }
    EXPECT_FALSE(has("x")) << "a call that cannot be read was run";
  });
}

// The web processes this process started.
std::vector<pid_t> webProcesses() {
  std::vector<pid_t> out;
  for (auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    long ppid = 0;
    if (!(stat >> pid >> comm >> state >> ppid)) continue;
    if (ppid == ::getpid() && comm.find("WebKitWebProces") != std::string::npos) out.push_back(std::stoi(pid));
  }
  return out;
}

TEST_F(BridgeTest, PagesComeBackAfterTheirWebProcessDies) {
  std::vector<std::string> errors;
  std::mutex em;
  options.onError = [&](const std::string& what) {
    std::lock_guard lock(em);
    errors.push_back(what);
  };
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/index.html";
  shell->createWindow(bar);
  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("ready@bar"); }, kFirstPage));
    auto pids = webProcesses();
    ASSERT_EQ(pids.size(), 1u);
    {
      std::lock_guard lock(reports.m);
      reports.got.clear();
    }
    ::kill(pids[0], SIGKILL);
    EXPECT_TRUE(waitFor([&] { return has("ready@bar"); }, kFirstPage)) << "the page was not reloaded";
    std::lock_guard lock(em);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("window bar"), std::string::npos) << errors[0];
  });
}

TEST_F(BridgeTest, APageMadeOnShowGetsWhatWasSentBeforeAndGoesWhenHidden) {
  WindowOptions bar;
  bar.name = "bar";
  bar.page = "/index.html";
  WindowOptions later = bar;
  later.name = "later";
  later.pageOnShow = true;
  later.releasePageAfter = 1;
  shell->createWindow(bar);
  Window* w = shell->createWindow(later);
  auto seen = [&](const std::string& kind) {
    std::lock_guard lock(reports.m);
    return std::count(reports.order.begin(), reports.order.end(), kind);
  };
  runShell([&] {
    ASSERT_TRUE(waitFor([&] { return has("ready@bar"); }, kFirstPage));
    EXPECT_FALSE(has("ready@later")) << "the page was made before its window was shown";
    EXPECT_EQ(linux_shell::LinuxShell::liveWebViews(), 1);

    // Sent before the page exists: it gets the latest of each event on loading.
    shell->emit("card", "BTC", "later");
    shell->emit("card", "ETH", "later");
    shell->emit("ping", 1);
    w->show();
    ASSERT_TRUE(waitFor([&] { return has("event:card@later") && has("event:ping@later"); }, kFirstPage));
    EXPECT_EQ(get("event:card@later"), "ETH");
    EXPECT_EQ(seen("event:card@later"), 1);
    EXPECT_EQ(webProcesses().size(), 2u) << "a page that is let go has a web process of its own";
    shell->emit("after", 2, "later");
    EXPECT_TRUE(waitFor([&] { return has("event:after@later"); }));

    // Hidden, it goes after its delay, with its web process; shown again, it
    // loads afresh.
    w->hide();
    EXPECT_TRUE(waitFor([&] { return linux_shell::LinuxShell::liveWebViews() == 1; }));
    EXPECT_TRUE(waitFor([&] { return webProcesses().size() == 1u; }));
    w->show();
    EXPECT_TRUE(waitFor([&] { return seen("ready@later") == 2; }, kFirstPage));
  });
}

}  // namespace
}  // namespace tw::test
