#pragma once
// Runs the real Linux shell for one test: the test's own thread becomes the
// UI thread and runs the shell; the scenario runs beside it and quits it.
// GoogleTest before X11: Xlib's macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
// clang-format on

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop_platform.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/x11_desktop.h"
#include "platform/registry.h"
#include "support/temp_dir.h"

namespace tw::test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the shell until scenario returns (scenario runs on its own thread,
  // after the shell reports that it started).
  void runShell(std::function<void()> scenario);
  // The same with the application options of a started-up program.
  void runShell(AppOptions& app, std::function<void()> scenario);

  // Polls cond for up to timeout; true when it became true.
  static bool waitFor(const std::function<bool()>& cond, std::chrono::milliseconds timeout = std::chrono::seconds(15));

  Platform plat;
  linux_shell::LinuxShell* shell = nullptr;
  linux_shell::X11Desktop* desktop = nullptr;
  Registry registry;
  AppOptions options;
  std::vector<std::string> panics;
  std::mutex panicM;
  TempDir home;
};

// A connection of the test's own to the display: "another program".
class OtherClient {
 public:
  OtherClient();
  ~OtherClient();
  Display* dpy() const { return dpy_; }
  // _NET_WORKAREA of the first desktop: x, y, w, h.
  std::vector<long> workArea();
  // A dock window of this client reserving `depth` pixels at the top of the screen.
  ::Window addTopDock(int depth, int width);
  // Mapped state and root position of a window.
  bool viewable(::Window w);
  Rect geometry(::Window w);
  std::string windowType(::Window w);
  // What a window manager sends when the close button is clicked.
  void askToClose(::Window w);

 private:
  Display* dpy_ = nullptr;
};

}  // namespace tw::test
