#pragma once
// The tray icon with its menu (AppIndicator; hosts without a status-notifier
// watcher get the classic tray icon from the same library). UI thread only.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/json.h"
#include "platform/shell.h"

typedef struct _AppIndicator AppIndicator;

namespace tw::linux_shell {

class Tray {
 public:
  // guard runs each menu action (it catches what escapes).
  explicit Tray(std::function<void(const std::function<void()>&)> guard);
  ~Tray();

  void set(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip);
  void setChecked(const std::string& id, bool checked);
  // The menu as built, for checks: [{label, kind, checked, enabled, children}].
  Json snapshot() const;
  bool activate(const std::string& id);

 private:
  GtkWidget* build(const std::vector<TrayItem>& items);
  static void onActivate(GtkMenuItem* item, gpointer self);

  std::function<void(const std::function<void()>&)> guard_;
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::map<std::string, GtkWidget*> byId_;
  std::map<GtkWidget*, std::function<void()>> actions_;
  std::map<GtkWidget*, TrayItem::Kind> kinds_;
  bool updating_ = false;  // programmatic check changes run no action
  std::string iconPath_;
};

}  // namespace tw::linux_shell
