#include "app/startup.h"

#include "base/globals.h"
#include "base/log.h"
#include "base/panic.h"
#include "app/watchdog.h"
#include "market/exchange_poll.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "desktop/card.h"
#include "desktop/placement.h"
#include "desktop/visibility.h"

namespace tw {

std::vector<WindowOptions> windowTable() {
  WindowOptions bar;
  bar.name = "bar";
  bar.title = "Tickwell";
  bar.width = 1200;
  bar.height = 30;
  bar.page = "/index.html";
  bar.onTop = true;
  bar.frameless = true;
  bar.resizable = false;
  bar.transparent = true;
  bar.inTaskbar = false;

  WindowOptions bar2 = bar;
  bar2.name = "bar2";

  WindowOptions card;
  card.name = "card";
  card.title = "Tickwell";
  card.width = 300;
  card.height = 304;
  card.page = "/card.html";
  card.onTop = true;
  card.frameless = true;
  card.resizable = false;
  card.inTaskbar = false;
  card.background = "#16191F";

  WindowOptions settings;
  settings.name = "settings";
  settings.title = "Tickwell settings";
  settings.width = 980;
  settings.height = 940;
  settings.page = "/settings.html";
  settings.darkTheme = true;
  settings.background = "#16191F";

  WindowOptions studio;
  studio.name = "studio";
  studio.title = "Tickwell Studio";
  studio.width = 1600;
  studio.height = 940;
  studio.minWidth = 1200;
  studio.minHeight = 700;
  studio.page = "/studio.html";
  studio.darkTheme = true;
  studio.background = "#0E1014";

  return {bar, bar2, card, settings, studio};
}

std::unique_ptr<Program> startUp(Platform platform, const StartupOptions& options) {
  initGlobals();
  auto program = std::make_unique<Program>();
  Clock& clock = *platform.clock;

  // 1: the settings store, the quote store and the deck store.
  auto st = newStore(platform.configDir);
  auto fd = newFeed(platform.net, platform.clock, platform.endpoints);
  auto sd = newStudioStore(platform.configDir);
  // 2: the streams follow the coins of the stored layout.
  fd->watch(sd->coins());

  // 3–4: the service.
  auto svc = std::make_shared<TickerService>(std::move(platform));
  svc->st = st;
  svc->fd = fd;
  svc->sd = sd;
  // Faults inside the exchange client are reported as errors ("exchange prices: ...").
  fd->exchanges().setErrorReporter([svc = svc.get()](const std::string& context, const std::string& text) {
    if (svc->sendError) svc->sendError(context + ": " + text);
  });
  program->svc = svc;

  // 5: the log.
  if (options.openLogFile) {
    if (auto path = openLog(svc->plat.configDir, svc->plat.os->ownPid(), clock.now())) program->logPath = *path;
  }

  // 6: the application.
  svc->bind(program->registry);
  AppOptions& app = program->options;
  app.name = "Tickwell";
  app.description = "Tickwell ticker";
  app.singleInstanceId = kSingleInstanceId;
  app.registry = &program->registry;
  app.assets = options.assets;
  app.onError = [](const std::string& what) { logLine("error: " + what + "\n" + threadStacks(64 << 10)); };
  // Queued UI work and the background tasks report their panics alike.
  auto panic = [](const std::string& what) { logLine("panic: " + what + "\n" + threadStacks(64 << 10)); };
  setPanicHandler(panic);
  app.onPanic = panic;
  app.onSecondLaunch = [svc = svc.get()] {
    if (svc->settingsWin) openSettings(*svc);
  };
  app.onShutdown = [svc = svc.get()] {
    svc->app->runOnUi([svc] { svc->edge.release(); });
  };
  Program* p = program.get();
  app.onStarted = [p] { startSequence(*p); };

  // 7: the program-wide settings accessor.
  bindCurrentSettings([st] { return st->get(); });

  // 8: sleep and wake.
  app.onSuspend = [] { logLine("sleep"); };
  app.onResume = [svc = svc.get()] {
    logLine("wake");
    for (int s : {2, 6, 15}) svc->tasks.after(*svc->plat.clock, Millis{s * 1000}, [svc] { svc->apply(); });
  };

  // 9: the windows, hidden.
  Shell& shell = *svc->app;
  for (auto& w : windowTable()) shell.createWindow(w);
  svc->bar = shell.window("bar");
  svc->bar2 = shell.window("bar2");
  svc->card = shell.window("card");
  svc->settingsWin = shell.window("settings");
  svc->studioWin = shell.window("studio");
  svc->edge.hwnd = svc->bar->handle();
  svc->edge2.hwnd = svc->bar2->handle();
  svc->card->onLostFocus([svc = svc.get()] { cardLostFocus(*svc); });
  for (Window* w : {svc->settingsWin, svc->studioWin}) {
    w->onClosing([w] {
      w->hide();
      return true;  // closing only hides
    });
  }

  // 10–11: tray and shortcuts.
  buildTray(*svc, options.trayIcon);
  registerShortcuts(*svc);
  return program;
}

int runProgram(Program& program) {
  auto result = program.svc->app->run(program.options);
  if (!result) {
    logLine("error: " + result.error());
    return 1;
  }
  return 0;
}

void startSequence(Program& program) {
  if (program.started.exchange(true)) return;
  TickerService& svc = *program.svc;
  Clock& clock = *svc.plat.clock;

  // 1–2: show the first bar and place the bars, again after 1 s and 3 s.
  svc.bar->show();
  svc.shown = true;
  svc.app->queue([&svc] { svc.applyNow(); });
  svc.tasks.after(clock, Millis{1000}, [&svc] { svc.apply(); });
  svc.tasks.after(clock, Millis{3000}, [&svc] { svc.apply(); });

  // 3: the market refreshes recompute the layout. The news store's hook
  // comes with the news store.
  svc.fd->setOnMarket([&svc] { svc.relayout(); });

  // 5: the layout once, then the quote store's workers (which need a network;
  // a platform without one runs without them).
  svc.relayout();
  if (svc.plat.net.http && svc.plat.net.newWebSocket) svc.fd->start();

  // 6: the long-running tasks, in order.
  svc.tasks.spawn([&svc](std::stop_token stop) { svc.pump(stop); });
  // The bars' watchers: the screens, the tool zone, the visibility.
  svc.tasks.spawn([&svc](std::stop_token stop) { watchScreens(svc, stop); });
  svc.tasks.spawn([&svc](std::stop_token stop) { watchTools(svc, stop); });
  svc.tasks.spawn([&svc](std::stop_token stop) { watchVisibility(svc, stop); });

  // 7: consent for error reports.
  installErrorConsent([st = svc.st] { return st->get().Errors == "on"; });

  // 8: the UI-thread watchdog.
  WatchdogHooks hooks;
  hooks.queueOnUi = [&svc](std::function<void()> task) { svc.app->queue(std::move(task)); };
  hooks.sendError = [&svc](const std::string& text) {
    if (svc.sendError) svc.sendError(text);
  };
  svc.tasks.spawn([&clock, hooks](std::stop_token stop) { watchMainThread(clock, hooks, stop); });

  // 9: the error report after consent.
  if (svc.st->get().Errors == "on" && svc.afterConsent)
    svc.tasks.spawn([fn = svc.afterConsent](std::stop_token) { fn(); });
}

}  // namespace tw
