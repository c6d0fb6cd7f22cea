// The program's entry point: no command-line options.
#include <cstdio>

#include "app/crash_handler.h"
#include "app/startup.h"
#include "platform/desktop_platform.h"

int main() {
#ifdef TICKWELL_NO_SHELL
  std::fprintf(stderr, "Tickwell: the desktop shell is not built yet in this build.\n");
  return 1;
#else
  // A second launch only tells the running program (which opens its settings)
  // and ends before it touches the log or opens a window.
  if (tw::anotherInstanceRuns(tw::kSingleInstanceId)) return 0;
  auto platform = tw::makeDesktopPlatform();
  if (!platform) {
    std::fprintf(stderr, "Tickwell: %s\n", platform.error().c_str());
    return 1;
  }
  tw::StartupOptions options;
  options.assets = tw::embeddedAsset;
  options.trayIcon = tw::trayIconPng();
  auto program = tw::startUp(std::move(platform.value()), options);
  tw::installCrashHandler();
  return tw::runProgram(*program);
#endif
}
