#include "dbus_menu.h"

#include <gio/gio.h>

#include <string>

namespace tw::test {
namespace {

Json describe(GVariant* node) {
  // (ia{sv}av): id, properties, children.
  gint32 id = 0;
  GVariant* props = nullptr;
  GVariant* children = nullptr;
  g_variant_get(node, "(i@a{sv}@av)", &id, &props, &children);
  Json out = Json::object();
  const gchar* s = nullptr;
  out["label"] = g_variant_lookup(props, "label", "&s", &s) ? std::string(s) : "";
  gboolean enabled = TRUE;
  g_variant_lookup(props, "enabled", "b", &enabled);
  out["enabled"] = static_cast<bool>(enabled);
  std::string kind = "text";
  if (g_variant_lookup(props, "type", "&s", &s) && std::string(s) == "separator") kind = "separator";
  if (g_variant_lookup(props, "toggle-type", "&s", &s)) {
    kind = std::string(s) == "radio" ? "radio" : "check";
    gint32 state = 0;
    g_variant_lookup(props, "toggle-state", "i", &state);
    out["checked"] = state == 1;
  }
  if (g_variant_lookup(props, "children-display", "&s", &s) && std::string(s) == "submenu") kind = "submenu";
  out["kind"] = kind;
  if (g_variant_n_children(children) > 0) {
    Json list = Json::array();
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      list.push_back(describe(child));
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    out["children"] = list;
  }
  g_variant_unref(props);
  g_variant_unref(children);
  return out;
}

}  // namespace

Json exportedTrayMenu() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  // Ask our own connection, as a panel would ask the tray's owner.
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, g_dbus_connection_get_unique_name(bus), "/org/ayatana/NotificationItem/tickwell/Menu",
      "com.canonical.dbusmenu", "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
      G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return nullptr;
  }
  guint32 revision = 0;
  GVariant* root = nullptr;
  g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
  Json out = describe(root);
  g_variant_unref(root);
  g_variant_unref(reply);
  return out.value("children", Json::array());
}

}  // namespace tw::test
