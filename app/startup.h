#pragma once
// Start-up and shutdown: creating the stores, the service, the windows, the
// tray and the shortcuts; running the shell; the start sequence once it reports
// that the application has started.
#include <atomic>
#include <memory>
#include <vector>

#include "app/ticker_service.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace tw {

// The single-instance identity: one running program per user.
inline constexpr const char* kSingleInstanceId = "app.tickwell.ticker";

// The five windows, all created hidden.
std::vector<WindowOptions> windowTable();

struct Program {
  std::shared_ptr<TickerService> svc;
  Registry registry;
  AppOptions options;
  std::atomic<bool> started{false};  // the start sequence has run
  std::string logPath;               // "" when running without a log file
};

struct StartupOptions {
  bool openLogFile = true;  // tests that capture the log leave standard error alone
  std::string trayIcon;     // PNG bytes
  // The embedded pages; the program and the harness hand theirs in.
  std::function<std::optional<std::string>(const std::string&)> assets;
};

// Start-up steps up to running the shell.
std::unique_ptr<Program> startUp(Platform platform, const StartupOptions& options);
// Runs the shell; returns the process's exit status.
int runProgram(Program& program);
// The start sequence; later calls return at once.
void startSequence(Program& program);

// Tray, shortcuts and the windows they open.
void buildTray(TickerService& svc, const std::string& iconPng);
void registerShortcuts(TickerService& svc);
void toggleHidden(TickerService& svc);
void toggleMouse(TickerService& svc);
void openSettings(TickerService& svc);
void openStudio(TickerService& svc);

}  // namespace tw
