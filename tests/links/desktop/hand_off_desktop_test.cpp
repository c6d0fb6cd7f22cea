// The hand-off to a real program on a real X display: the test's own small X
// client plays the trading program. Not running, it is started; running and
// minimised, its window is restored and raised instead of starting a second
// copy; either way it can paste the symbol from the clipboard when it gets
// the focus. Also: what the program file dialog offers.
#include "desktop-shell/shell_fixture.h"
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xutil.h>
// clang-format on
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "links/hand_off.h"
#include "platform/linux/x11_props.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

struct HandOffDesktop : ShellTest {
  std::string program = fs::canonical(TRADING_PROGRAM).string();
  std::string pasteLog;
  std::atomic<int> cardClosed{0};

  void SetUp() override {
    ShellTest::SetUp();
    pasteLog = home.file("pasted.txt");
    // The program is started by the hand-off and inherits our environment.
    setenv("TICKWELL_TEST_HTS_LOG", pasteLog.c_str(), 1);
  }
  void TearDown() override {
    // End the copies of the program this test had started.
    for (pid_t pid : running()) ::kill(pid, SIGTERM);
    waitFor([&] { return running().empty(); }, std::chrono::seconds(5));
    unsetenv("TICKWELL_TEST_HTS_LOG");
    ShellTest::TearDown();
  }

  HandOff to() { return HandOff{*shell, *desktop, [this] { ++cardClosed; }}; }

  // Processes running the program file, found through /proc.
  std::vector<pid_t> running() {
    std::vector<pid_t> out;
    std::error_code ec;
    for (auto& entry : fs::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      std::error_code e;
      if (fs::read_symlink(entry.path() / "exe", e).string() == program) out.push_back(std::stoi(name));
    }
    return out;
  }
  std::vector<std::string> pasted() {
    std::ifstream in(pasteLog);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  ::Window activeWindow(OtherClient& x) {
    auto v = linux_shell::longsProp(x.dpy(), DefaultRootWindow(x.dpy()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return v.empty() ? 0 : static_cast<::Window>(v[0]);
  }
  long wmState(OtherClient& x, ::Window w) {
    auto v = linux_shell::longsProp(x.dpy(), w, "WM_STATE");
    return v.empty() ? -1 : v[0];
  }
};

TEST_F(HandOffDesktop, StartsTheProgramThenRaisesItsMinimisedWindow) {
  runShell([&] {
    OtherClient x;
    ASSERT_TRUE(running().empty()) << "a copy of the program was left running";

    // Not running: started, without waiting for it.
    sendToHTS(to(), program, "BTC");
    EXPECT_EQ(cardClosed, 1);
    std::optional<NativeHandle> found;
    ASSERT_TRUE(waitFor([&] { return (found = programWindow(*desktop, program)).has_value(); }))
        << "the started program's window was never found";
    EXPECT_EQ(running().size(), 1u);
    const ::Window w = static_cast<::Window>(*found);
    // The window manager gives the new window the focus: the symbol is there to paste.
    ASSERT_TRUE(waitFor([&] { return pasted() == std::vector<std::string>{"BTC"}; }))
        << "pasted: " << ::testing::PrintToString(pasted());

    // Minimised (iconic, unmapped), it is still the program's window.
    XIconifyWindow(x.dpy(), w, DefaultScreen(x.dpy()));
    XSync(x.dpy(), False);
    ASSERT_TRUE(waitFor([&] { return wmState(x, w) == IconicState && !x.viewable(w); }));
    EXPECT_EQ(programWindow(*desktop, program), NativeHandle{w});

    // Running: restored, raised and focused; no second copy.
    sendToHTS(to(), program, "ETH");
    EXPECT_TRUE(waitFor([&] { return x.viewable(w) && wmState(x, w) == NormalState; }))
        << "the minimised window was not restored";
    EXPECT_TRUE(waitFor([&] { return activeWindow(x) == w; })) << "the window was not made the active one";
    EXPECT_TRUE(waitFor([&] { return pasted() == std::vector<std::string>{"BTC", "ETH"}; }))
        << "pasted: " << ::testing::PrintToString(pasted());
    EXPECT_EQ(running().size(), 1u) << "a second copy was started";
    EXPECT_EQ(cardClosed, 2);
  });
}

TEST_F(HandOffDesktop, RunningProgramIsFoundByAnotherSpellingOrALinkToIt) {
  runShell([&] {
    OtherClient x;
    sendToHTS(to(), program, "BTC");
    std::optional<NativeHandle> found;
    ASSERT_TRUE(waitFor([&] { return (found = programWindow(*desktop, program)).has_value(); }));
    const ::Window w = static_cast<::Window>(*found);

    // Another window in front of it.
    ::Window front = XCreateSimpleWindow(x.dpy(), DefaultRootWindow(x.dpy()), 0, 0, 300, 200, 0, 0, 0);
    XStoreName(x.dpy(), front, "Something else");
    XMapWindow(x.dpy(), front);
    XSync(x.dpy(), False);
    ASSERT_TRUE(waitFor([&] { return activeWindow(x) == front; }));

    std::string upper = program;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    fs::path link = home.path() / "bin" / "hts";
    fs::create_directories(link.parent_path());
    fs::create_symlink(program, link);
    for (const std::string& path : {upper, link.string()}) {
      SCOPED_TRACE(path);
      desktop->activateWindow(front);
      ASSERT_TRUE(waitFor([&] { return activeWindow(x) == front; }));
      sendToHTS(to(), path, "SOL");
      EXPECT_TRUE(waitFor([&] { return activeWindow(x) == w; }));
      EXPECT_EQ(running().size(), 1u);
    }
    XDestroyWindow(x.dpy(), front);
    XSync(x.dpy(), False);
  });
}

TEST(ProgramFiles, TheProgramsFilterShowsFilesTheUserCanRun) {
  TempDir dir;
  dir.write("run.sh", "#!/bin/sh\n");
  ::chmod(dir.file("run.sh").c_str(), 0755);
  dir.write("notes.txt", "text");
  ::chmod(dir.file("notes.txt").c_str(), 0644);
  fs::create_directories(dir.path() / "folder");
  fs::create_symlink(dir.file("run.sh"), dir.path() / "link-to-run");
  struct {
    std::string path;
    bool want;
  } cases[] = {
      {TRADING_PROGRAM, true},
      {dir.file("run.sh"), true},
      {dir.file("link-to-run"), true},
      {dir.file("notes.txt"), false},
      {dir.file("folder"), false},
      {dir.file("missing"), false},
  };
  for (auto& c : cases) EXPECT_EQ(linux_shell::isProgramFile(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace tw::test
