// Windows whose web view cannot be made (Wine has no WebView2 runtime; the
// loader beside this program finds none): every failure reaches the
// shell's error handler, those of windows made before the shell ran too;
// the user is told once per run, in a message box of its own thread, while
// the shell's thread (the tray's) goes on; quitting closes the box.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/webview_runtime.h"
#include "platform/windows/win_shell.h"

namespace tw::win {
namespace {

using namespace std::chrono_literals;

// Our process's message boxes with the program's caption.
std::vector<HWND> messageBoxes() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND w, LPARAM list) -> BOOL {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t cls[32] = {}, title[64] = {};
        GetClassNameW(w, cls, 32);
        if (pid != GetCurrentProcessId() || std::wstring(cls) != L"#32770") return TRUE;
        // Only a dialog's title is asked for: for a window of this process
        // the title is a message to its thread, and the shell's may be busy.
        GetWindowTextW(w, title, 64);
        if (std::wstring(title) == kWebViewMessageTitle && IsWindowVisible(w))
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::vector<HWND> waitForMessageBoxes() {
  for (int i = 0; i < 600; ++i) {  // a minute at most: a box that never comes fails
    auto boxes = messageBoxes();
    if (!boxes.empty()) return boxes;
    std::this_thread::sleep_for(100ms);
  }
  return {};
}

WindowOptions windowNamed(const std::string& name) {
  WindowOptions w;
  w.name = name;
  w.title = "Tickwell " + name;
  return w;
}

TEST(WebViewFailure, EveryFailureIsLoggedTheUserToldOnceAndQuitClosesTheMessage) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // A shell run earlier on this thread may have left its quit message.
  MSG stale;
  while (PeekMessageW(&stale, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  ASSERT_FALSE(webViewRuntimeVersion().ok()) << "this test wants a machine without the runtime";
  std::mutex m;
  std::vector<std::string> errors;
  std::vector<HWND> boxesSeen;
  std::atomic<bool> uiAnswered{false};
  std::thread watcher;
  {
    WinShell shell;
    // Made before the shell runs, as the program makes its windows.
    shell.createWindow(windowNamed("one"));
    shell.createWindow(windowNamed("two"));

    AppOptions options;
    options.onError = [&](const std::string& what) {
      std::lock_guard lock(m);
      errors.push_back(what);
    };
    options.onStarted = [&] {
      // And one made while it runs.
      watcher = std::thread([&] {
        shell.createWindow(windowNamed("three"));
        auto boxes = waitForMessageBoxes();
        {
          std::lock_guard lock(m);
          boxesSeen = boxes;
        }
        // The shell's own thread still answers while the box is up.
        shell.runOnUi([&] { uiAnswered = true; });
        shell.quit();
      });
    };
    ASSERT_TRUE(shell.run(options).ok());
    watcher.join();
    EXPECT_TRUE(messageBoxes().empty()) << "the message outlived the shell";
  }
  CoUninitialize();

  ASSERT_EQ(errors.size(), 3u);
  for (const char* name : {"one", "two", "three"}) {
    bool logged = false;
    for (auto& e : errors) logged |= e.rfind(std::string(name) + ": ", 0) == 0 && e.find("WebView2") != std::string::npos;
    EXPECT_TRUE(logged) << name << "'s failure is missing from: " << ::testing::PrintToString(errors);
  }
  EXPECT_EQ(boxesSeen.size(), 1u) << "the user is told once per run";
  EXPECT_TRUE(uiAnswered);
}

TEST(WebViewFailure, TheMessageNamesTheRuntimeItsDownloadPageAndTheReason) {
  struct Case {
    RuntimeTrouble trouble;
    const wchar_t* lead;
  };
  const Case cases[] = {
      {RuntimeTrouble::Missing, L"needs the Microsoft Edge WebView2 Runtime"},
      {RuntimeTrouble::DidNotStart, L"the Microsoft Edge WebView2 Runtime did not start"},
  };
  for (const Case& c : cases) {
    const std::wstring text = webViewMessageText(c.trouble, "the reason (0x80070002)");
    EXPECT_NE(text.find(c.lead), std::wstring::npos);
    EXPECT_NE(text.find(L"https://developer.microsoft.com/microsoft-edge/webview2/"), std::wstring::npos);
    EXPECT_NE(text.find(L"the reason (0x80070002)"), std::wstring::npos);
  }
}

}  // namespace
}  // namespace tw::win
