// The program's entry point: no command-line options.
#include <cstdio>

#include "app/crash_handler.h"
#include "app/startup.h"
#include "base/log.h"
#include "platform/desktop_platform.h"

#ifndef TICKWELL_NO_SHELL
namespace {

// The end of a start whose windows could not show anything: the reason goes
// to the log, the user is told, and nothing else has been started.
int endWithoutWebView(const tw::Platform& platform, const std::string& reason) {
  (void)tw::openLog(platform.configDir, platform.os->ownPid(), platform.clock->now());
  tw::logLine("error: the windows cannot be shown: " + reason);
  const bool pageOpened = tw::explainWebViewUnavailable(reason);
  tw::logLine(pageOpened ? "ended: the windows cannot be shown (the runtime's download page was opened)"
                         : "ended: the windows cannot be shown (the runtime's download page was not asked for)");
  return 1;
}

}  // namespace
#endif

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
  // Without the web view no window could show anything: the user is told
  // why before any is made.
  if (auto unavailable = tw::webViewUnavailable()) return endWithoutWebView(platform.value(), *unavailable);
  tw::StartupOptions options;
  options.assets = tw::embeddedAsset;
  options.trayIcon = tw::trayIconPng();
  auto program = tw::startUp(std::move(platform.value()), options);
  tw::installCrashHandler();
  return tw::runProgram(*program);
#endif
}
