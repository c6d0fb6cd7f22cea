#include "platform/linux/tray.h"

#include <libayatana-appindicator/app-indicator.h>

#include <algorithm>

#include "platform/files.h"

namespace tw::linux_shell {
namespace {

// Pixels a side of the icon the tray is given: a panel's icons are 16 to 48
// pixels, twice that on a dense screen.
constexpr int kTrayIconSide = 96;

// The icon at the size a tray shows. The program carries it large (the
// package's icons are made from it), and whatever draws the tray keeps the
// decoded picture: at 1024 pixels a side, 4 MB.
std::string trayIconFile(const std::string& png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
  read = gdk_pixbuf_loader_close(loader, nullptr) && read;
  GdkPixbuf* full = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::string out = png;
  if (full && (gdk_pixbuf_get_width(full) > kTrayIconSide || gdk_pixbuf_get_height(full) > kTrayIconSide)) {
    int w = gdk_pixbuf_get_width(full), h = gdk_pixbuf_get_height(full);
    int side = std::max(w, h);
    GdkPixbuf* small = gdk_pixbuf_scale_simple(full, std::max(1, w * kTrayIconSide / side),
                                               std::max(1, h * kTrayIconSide / side), GDK_INTERP_HYPER);
    gchar* bytes = nullptr;
    gsize size = 0;
    if (small && gdk_pixbuf_save_to_buffer(small, &bytes, &size, "png", nullptr, nullptr))
      out.assign(bytes, size);
    g_free(bytes);
    if (small) g_object_unref(small);
  }
  g_object_unref(loader);
  return out;
}

}  // namespace

Tray::Tray(std::function<void(const std::function<void()>&)> guard) : guard_(std::move(guard)) {}

Tray::~Tray() {
  if (indicator_) g_object_unref(indicator_);
}

GtkWidget* Tray::build(const std::vector<TrayItem>& items) {
  using K = TrayItem::Kind;
  GtkWidget* menu = gtk_menu_new();
  GSList* group = nullptr;  // radio items of one menu level form one group
  for (const TrayItem& it : items) {
    GtkWidget* w = nullptr;
    switch (it.kind) {
      case K::Separator:
        w = gtk_separator_menu_item_new();
        break;
      case K::Check:
        w = gtk_check_menu_item_new_with_label(it.label.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), it.checked);
        break;
      case K::Radio:
        w = gtk_radio_menu_item_new_with_label(group, it.label.c_str());
        group = gtk_radio_menu_item_get_group(GTK_RADIO_MENU_ITEM(w));
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), it.checked);
        break;
      case K::Submenu:
        w = gtk_menu_item_new_with_label(it.label.c_str());
        gtk_menu_item_set_submenu(GTK_MENU_ITEM(w), build(it.children));
        break;
      case K::Disabled:
      case K::Text:
        w = gtk_menu_item_new_with_label(it.label.c_str());
        if (it.kind == K::Disabled) gtk_widget_set_sensitive(w, FALSE);
        break;
    }
    kinds_[w] = it.kind;
    if (!it.id.empty()) byId_[it.id] = w;
    if (it.action && it.kind != K::Submenu && it.kind != K::Separator) {
      actions_[w] = it.action;
      g_signal_connect(w, "activate", G_CALLBACK(onActivate), this);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  return menu;
}

void Tray::onActivate(GtkMenuItem* item, gpointer self) {
  auto* tray = static_cast<Tray*>(self);
  if (tray->updating_) return;
  auto it = tray->actions_.find(GTK_WIDGET(item));
  if (it == tray->actions_.end()) return;
  // A radio item also fires when it is switched off by its neighbour; only
  // the one that becomes (or stays) chosen acts.
  if (GTK_IS_RADIO_MENU_ITEM(item) && !gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item))) return;
  auto action = it->second;
  tray->guard_(action);
}

void Tray::set(const std::vector<TrayItem>& menu, const std::string& iconPng, const std::string& tooltip) {
  byId_.clear();
  actions_.clear();
  kinds_.clear();
  updating_ = true;
  GtkWidget* built = build(menu);
  updating_ = false;
  gtk_widget_show_all(built);

  // The indicator takes its icon from a file.
  std::string dir = std::string(g_get_user_runtime_dir()) + "/tickwell";
  g_mkdir_with_parents(dir.c_str(), 0700);
  iconPath_ = dir + "/tray-icon.png";
  (void)writeFileAtomic(iconPath_, trayIconFile(iconPng));

  if (!indicator_) {
    indicator_ = app_indicator_new("tickwell", iconPath_.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  }
  app_indicator_set_icon_full(indicator_, iconPath_.c_str(), tooltip.c_str());
  app_indicator_set_title(indicator_, tooltip.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(built));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
  if (menu_) gtk_widget_destroy(menu_);
  menu_ = built;
}

void Tray::setChecked(const std::string& id, bool checked) {
  auto it = byId_.find(id);
  if (it == byId_.end() || !GTK_IS_CHECK_MENU_ITEM(it->second)) return;
  auto* item = GTK_CHECK_MENU_ITEM(it->second);
  if (gtk_check_menu_item_get_active(item) == static_cast<gboolean>(checked)) return;
  updating_ = true;
  if (checked || !GTK_IS_RADIO_MENU_ITEM(item)) {
    gtk_check_menu_item_set_active(item, checked);
  } else {
    // A radio item cannot be switched off on its own; the settings will switch
    // its neighbour on. Until then show both off.
    gtk_check_menu_item_set_active(item, FALSE);
  }
  updating_ = false;
}

bool Tray::activate(const std::string& id) {
  auto it = byId_.find(id);
  if (it == byId_.end()) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
  return true;
}

namespace {

Json describe(GtkWidget* menu, const std::map<GtkWidget*, TrayItem::Kind>& kinds) {
  Json out = Json::array();
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* l = children; l; l = l->next) {
    auto* w = GTK_WIDGET(l->data);
    Json item;
    auto k = kinds.find(w);
    static const char* names[] = {"text", "disabled", "check", "radio", "submenu", "separator"};
    item["kind"] = k == kinds.end() ? "unknown" : names[static_cast<int>(k->second)];
    const char* label = GTK_IS_SEPARATOR_MENU_ITEM(w) ? "" : gtk_menu_item_get_label(GTK_MENU_ITEM(w));
    item["label"] = label ? label : "";
    item["enabled"] = static_cast<bool>(gtk_widget_get_sensitive(w));
    if (GTK_IS_CHECK_MENU_ITEM(w)) item["checked"] = static_cast<bool>(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w)));
    if (GtkWidget* sub = GTK_IS_MENU_ITEM(w) ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(w)) : nullptr)
      item["children"] = describe(sub, kinds);
    out.push_back(item);
  }
  g_list_free(children);
  return out;
}

}  // namespace

Json Tray::snapshot() const { return menu_ ? describe(menu_, kinds_) : Json::array(); }

}  // namespace tw::linux_shell
