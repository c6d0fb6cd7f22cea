// tickwell-harness: the real ticker service on the fake platform, serving the
// built pages and the page bridge on 127.0.0.1 for browser tests and for
// anyone who wants to see the pages work in a browser.
//
//   tickwell-harness [--data DIR] [--endpoints FILE] [--monitors LIST] [--port N]
//
// The first line on standard output is "listening on http://127.0.0.1:PORT".
// SIGINT or SIGTERM ends it cleanly.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "app/startup.h"
#include "platform/desktop_platform.h"
#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "tools/harness/bridge_server.h"
#include "tools/harness/data_folder.h"
#include "tools/harness/harness_calls.h"
#include "tools/harness/harness_clock.h"
#include "tools/harness/options.h"

using namespace tw;

int main(int argc, char** argv) {
  // Signals are taken by sigwait below; every thread started from here on
  // inherits the blocked mask, so none of them is interrupted by one.
  sigset_t quitSignals;
  sigemptyset(&quitSignals);
  sigaddset(&quitSignals, SIGINT);
  sigaddset(&quitSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &quitSignals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  auto options = harness::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fprintf(stderr, "tickwell-harness: %s\n%s", options.error().c_str(), harness::usage);
    return 2;
  }
  auto monitors = fake::FakeDesktop::parseMonitors(options->monitors);
  if (!monitors) {
    std::fprintf(stderr, "tickwell-harness: --monitors: %s\n", monitors.error().c_str());
    return 2;
  }
  Endpoints endpoints = endpointsFromEnvironment();
  if (!options->endpoints.empty()) {
    auto loaded = loadEndpoints(options->endpoints);
    if (!loaded) {
      std::fprintf(stderr, "tickwell-harness: --endpoints: %s\n", loaded.error().c_str());
      return 2;
    }
    endpoints = std::move(*loaded);
  }
  auto folder = harness::DataFolder::prepare(options->data);
  if (!folder) {
    std::fprintf(stderr, "tickwell-harness: %s\n", folder.error().c_str());
    return 1;
  }

  auto shell = std::make_shared<fake::FakeShell>();
  auto desktop = std::make_shared<fake::FakeDesktop>();
  desktop->setMonitors(std::move(*monitors));
  shell->recordEvents(false);  // events go to the pages, not into a growing list

  Platform platform;
  platform.shell = shell;
  platform.os = desktop;
  platform.net = systemNet();
  auto clock = std::make_shared<harness::SkippingClock>(realClock());
  platform.clock = clock;
  platform.endpoints = std::move(endpoints);
  platform.configDir = folder->configDir();

  // Listen before start-up: a port that cannot be had ends the harness
  // before the program has touched its data folder.
  std::atomic<Registry*> registry{nullptr};
  harness::ServerConfig config;
  config.port = options->port;
  config.assets = embeddedAsset;
  config.call = [&registry](const std::string& name, const Json& args) -> Result<Json> {
    Registry* r = registry.load();
    if (!r) return fail("Tickwell is still starting");
    return r->call(name, args);
  };
  auto server = harness::BridgeServer::start(config);
  if (!server) {
    std::fprintf(stderr, "tickwell-harness: %s\n", server.error().c_str());
    return 1;
  }

  StartupOptions startup;
  startup.assets = embeddedAsset;
  startup.openLogFile = true;  // log.txt in the data folder, as the program keeps it
  auto program = startUp(std::move(platform), startup);
  harness::bindHarnessCalls(program->registry, *shell, *desktop);
  harness::bindHarnessMarket(program->registry, *clock, [svc = program->svc.get()] { return svc->feed.get(); });
  registry = &program->registry;
  shell->onEmit([srv = server->get()](const fake::EmittedEvent& e) { srv->sendEvent(e.name, e.data, e.window); });

  std::printf("listening on http://127.0.0.1:%d\n", (*server)->port());
  std::fflush(stdout);

  std::atomic<int> status{-1};
  std::thread app([&] { status = runProgram(*program); });
  // The start sequence needs the running application.
  while (!shell->running() && status.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  shell->start();

  int signal = 0;
  sigwait(&quitSignals, &signal);

  shell->quit();
  app.join();
  shell->onEmit(nullptr);
  (*server)->stop();
  program.reset();  // stops the program's tasks
  return status.load() < 0 ? 0 : status.load();
}
