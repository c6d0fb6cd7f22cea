#include "app/startup.h"

#include "app/alert_wiring.h"
#include "app/news_wiring.h"
#include "app/report_wiring.h"
#include "app/channel_wiring.h"
#include "app/history_wiring.h"
#include "app/watchdog.h"
#include "base/globals.h"
#include "base/log.h"
#include "base/panic.h"
#include "broker/brokers.h"
#include "broker/stock_poll.h"
#include "decks/studio_store.h"
#include "desktop/card.h"
#include "desktop/placement.h"
#include "desktop/visibility.h"
#include "market/exchange_poll.h"
#include "market/feed.h"
#include "reports/reporter.h"

namespace tw {

// Seconds after the settings or studio window was closed that its page goes.
constexpr int kReleaseClosedPageAfter = 60;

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
  // Made at the first click on a symbol; kept from then on (it is small,
  // and shares the bars' web process).
  card.pageOnShow = true;

  WindowOptions settings;
  settings.name = "settings";
  settings.title = "Tickwell settings";
  settings.width = 980;
  settings.height = 940;
  settings.page = "/settings.html";
  settings.darkTheme = true;
  settings.background = "#16191F";
  // Made when first opened, and let go a minute after it was closed.
  settings.pageOnShow = true;
  settings.releasePageAfter = kReleaseClosedPageAfter;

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
  studio.pageOnShow = true;
  studio.releasePageAfter = kReleaseClosedPageAfter;

  return {bar, bar2, card, settings, studio};
}

std::unique_ptr<Program> startUp(Platform platform, const StartupOptions& options) {
  initGlobals();
  auto program = std::make_unique<Program>();
  Clock& clock = *platform.clock;

  // The stores come first: the deck store's layout tells the quote store
  // which coins to stream before anything is shown.
  auto settings = newStore(platform.configDir);
  auto feed = newFeed(platform.net, platform.clock, platform.endpoints);
  auto studio = newStudioStore(platform.configDir);
  feed->watch(studio->coins());
  // The alerter before the service, with the deck store's folder.
  auto alerter = makeAlerter(studio->dir, platform.clock, platform.shell);
  // The broker connection of a key kept earlier; nothing is sent to the
  // broker until the first price is asked for.
  auto brokers = newBrokers(KisDeps{
      .newHttp = [net = platform.net] { return net.session(); },
      .clock = platform.clock,
      .creds = platform.os,
      .realHost = platform.endpoints.kisReal,
      .mockHost = platform.endpoints.kisMock,
  });

  auto news = makeNewsStore(platform);

  auto svc = std::make_shared<TickerService>(std::move(platform), Stores{settings, feed, studio, alerter, news, brokers});
  wireAlerts(*svc);
  wireReports(*svc);
  wireNews(*svc);
  wireChannels(*svc);
  wireHistory(*svc);
  // Faults inside the exchange client are reported as errors ("exchange prices: ...").
  feed->exchanges().setErrorReporter([svc = svc.get()](const std::string& context, const std::string& text) {
    if (svc->sendError) svc->sendError(context + ": " + text);
  });
  program->svc = svc;

  // The log, before the shell starts writing its own records.
  if (options.openLogFile) {
    if (auto path = openLog(svc->plat.configDir, svc->plat.os->ownPid(), clock.now())) program->logPath = *path;
  }

  // The application and its handlers.
  svc->bind(program->registry);
  AppOptions& app = program->options;
  app.name = "Tickwell";
  app.description = "Tickwell ticker";
  app.singleInstanceId = kSingleInstanceId;
  app.registry = &program->registry;
  app.assets = options.assets;
  app.onError = [](const std::string& what) { logLine("error: " + what + "\n" + threadStacks(64 << 10)); };
  app.onLog = [](const std::string& line) { logLine(line); };
  // Queued UI work and the background tasks report their panics alike.
  auto panic = [](const std::string& what) { logLine("panic: " + what + "\n" + threadStacks(64 << 10)); };
  setPanicHandler(panic);
  app.onPanic = panic;
  app.onSecondLaunch = [svc = svc.get()] {
    if (svc->settingsWin) openSettings(*svc);
  };
  app.onShutdown = [svc = svc.get()] {
    // The first bar's strip is given back; the others go with their windows.
    svc->app->runOnUi([svc] { svc->bars.edge.release(); });
  };
  Program* p = program.get();
  app.onStarted = [p] { startSequence(*p); };

  bindCurrentSettings([settings] { return settings->get(); });

  // Sleep and wake: after a resume the screens may have changed, and some
  // systems report them late, so the bars are placed three times.
  app.onSuspend = [] { logLine("sleep"); };
  app.onResume = [svc = svc.get()] {
    logLine("wake");
    for (int s : {2, 6, 15}) svc->tasks.after(*svc->plat.clock, Millis{s * 1000}, [svc] { svc->apply(); });
  };

  // Every window exists from the start, hidden.
  Shell& shell = *svc->app;
  for (auto& w : windowTable()) shell.createWindow(w);
  Bars& bars = svc->bars;
  bars.bar = shell.window("bar");
  bars.bar2 = shell.window("bar2");
  bars.card = shell.window("card");
  svc->settingsWin = shell.window("settings");
  svc->studioWin = shell.window("studio");
  bars.edge.hwnd = bars.bar->handle();
  bars.edge2.hwnd = bars.bar2->handle();
  bars.card->onLostFocus([&bars] { cardLostFocus(bars); });
  for (Window* w : {svc->settingsWin, svc->studioWin}) {
    w->onClosing([w] {
      w->hide();
      return true;  // closing only hides
    });
  }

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
  Bars& bars = svc.bars;
  Clock& clock = *svc.plat.clock;

  // The first bar shows at once; its place is settled again after 1 s and
  // 3 s, when the pages have measured themselves and the screens settled.
  bars.bar->show();
  bars.shown = true;
  svc.app->queue([&svc] { svc.applyNow(); });
  svc.tasks.after(clock, Millis{1000}, [&svc] { svc.apply(); });
  svc.tasks.after(clock, Millis{3000}, [&svc] { svc.apply(); });
  // Until the user has answered the welcome (what the bar is, and the choice
  // of reports), the settings window opens with it at every start.
  if (!svc.settingsStore->get().ReportsAsked) openSettings(svc);

  // The market refreshes and the news passes recompute the layout.
  svc.feed->setOnMarket([&svc] { svc.relayout(); });
  startNews(svc);

  // The studio's document is read once now, as the studio would read it:
  // the studio page is made only when first opened, and a damaged document
  // should be in the log (and kept from being saved over) from the start.
  (void)svc.decks.studioLoad();

  // The layout once, then the quote store's workers (which need a network;
  // a platform without one runs without them).
  svc.relayout();
  if (svc.plat.net.http && svc.plat.net.newWebSocket) svc.feed->start();
  // The price history of the keys the layout and the card show.
  startHistory(svc);

  // The pump first, so the bars get quotes as soon as the workers bring them.
  svc.tasks.spawn([&svc](std::stop_token stop) { svc.decks.pump(stop); });
  // The stock poller idles until a broker is connected and a stock deck shows.
  if (svc.brokers && svc.feed)
    svc.tasks.spawn([&svc, &clock](std::stop_token stop) { pollStocks(*svc.brokers, *svc.feed, clock, stop); });
  // The bars' watchers: the screens, the tool zone, the visibility.
  svc.tasks.spawn([&bars](std::stop_token stop) { watchScreens(bars, stop); });
  svc.tasks.spawn([&bars](std::stop_token stop) { watchTools(bars, stop); });
  svc.tasks.spawn([&bars](std::stop_token stop) { watchVisibility(bars, stop); });
  // The alert loop every second, the keep loop at once and every 6 hours.
  if (svc.alerter) {
    svc.tasks.spawn([al = svc.alerter](std::stop_token stop) { al->watchAlerts(stop); });
    svc.tasks.spawn([al = svc.alerter](std::stop_token stop) { al->watchKeep(stop); });
  }

  installErrorConsent([settings = svc.settingsStore] { return errorsAgreed(settings->get()); });

  // The UI-thread watchdog.
  WatchdogHooks hooks;
  hooks.queueOnUi = [&svc](std::function<void()> task) { svc.app->queue(std::move(task)); };
  hooks.sendError = [&svc](const std::string& text) {
    if (svc.sendError) svc.sendError(text);
  };
  // The daily usage loop runs whatever the settings: each record asks them.
  if (svc.reporter) svc.tasks.spawn([reporter = svc.reporter](std::stop_token stop) { reporter->watchUsage(stop); });
  svc.tasks.spawn([&clock, hooks](std::stop_token stop) { watchMainThread(clock, hooks, stop); });

  // The error reporter starts only when the user agreed to error reports.
  if (errorsAgreed(svc.settingsStore->get()) && svc.afterConsent)
    svc.tasks.spawn([fn = svc.afterConsent](std::stop_token) { fn(); });
}

}  // namespace tw
