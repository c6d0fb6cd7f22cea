// The tray menu, the global shortcuts, and the settings and studio windows.
#include "base/log.h"
#include "app/startup.h"

namespace tw {

void toggleHidden(TickerService& svc) {
  svc.settingsStore->update([](Settings& s) { s.Hidden = !s.Hidden; });
  svc.apply();
}

void toggleMouse(TickerService& svc) { svc.Set(0, "mouse", svc.settingsStore->get().Mouse == "take" ? "pass" : "take"); }

void openSettings(TickerService& svc) {
  svc.app->queue([w = svc.settingsWin] {
    w->show();
    w->focus();
  });
}

void openStudio(TickerService& svc) {
  svc.app->queue([w = svc.studioWin] {
    w->show();
    w->focus();
  });
}

void buildTray(TickerService& svc, const std::string& iconPng) {
  using K = TrayItem::Kind;
  Settings s = svc.settingsStore->get();
  auto item = [](K kind, std::string id, std::string label, bool checked, std::function<void()> action) {
    TrayItem t;
    t.kind = kind;
    t.id = std::move(id);
    t.label = std::move(label);
    t.checked = checked;
    t.action = std::move(action);
    return t;
  };
  TrayItem mouse = item(K::Submenu, "mouse", "Mouse over the line", false, nullptr);
  mouse.children = {
      item(K::Radio, svc.miPass, "Pass through — clicks reach the window underneath", s.Mouse != "take",
           [&svc] { svc.Set(0, "mouse", "pass"); }),
      item(K::Radio, svc.miTake, "Take — stop, scroll and open a symbol card", s.Mouse == "take",
           [&svc] { svc.Set(0, "mouse", "take"); }),
  };
  std::vector<TrayItem> menu = {
      item(K::Disabled, "title", "Tickwell", false, nullptr),
      item(K::Separator, "", "", false, nullptr),
      item(K::Check, svc.miShow, "Show the line", !s.Hidden, [&svc] { toggleHidden(svc); }),
      mouse,
      item(K::Text, "settings", "Settings…", false, [&svc] { openSettings(svc); }),
      item(K::Text, "studio", "Studio…", false, [&svc] { openStudio(svc); }),
      item(K::Separator, "", "", false, nullptr),
      item(K::Text, "quit", "Quit Tickwell", false, [&svc] { svc.app->quit(); }),
  };
  svc.app->setTray(menu, iconPng, "Tickwell");
}

void registerShortcuts(TickerService& svc) {
  struct Row {
    const char* first;
    const char* fallback;
    std::function<void()> action;
    SharedText* recorded;
  };
  Row rows[] = {
      {"Ctrl+Alt+T", "Ctrl+Alt+Shift+T", [&svc] { toggleMouse(svc); }, &svc.shortcut},
      {"Ctrl+Alt+B", "Ctrl+Alt+Shift+B", [&svc] { toggleHidden(svc); }, &svc.hideKey},
  };
  for (auto& row : rows) {
    for (const char* combo : {row.first, row.fallback}) {
      if (svc.app->registerShortcut(combo, row.action)) {
        row.recorded->set(combo);
        break;
      }
    }
  }
}

}  // namespace tw
