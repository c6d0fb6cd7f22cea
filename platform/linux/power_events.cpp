#include "platform/linux/power_events.h"

#include <gio/gio.h>

namespace tw::linux_shell {
namespace {

struct Hooks {
  std::function<void()> onSuspend, onResume;
};

void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
              gpointer data) {
  auto* hooks = static_cast<Hooks*>(data);
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(params, "(b)", &sleeping);
  // true: about to sleep; false: back from sleep.
  auto& fn = sleeping ? hooks->onSuspend : hooks->onResume;
  if (fn) fn();
}

void onBus(GObject*, GAsyncResult* res, gpointer data) {
  GDBusConnection* bus = g_bus_get_finish(res, nullptr);
  if (!bus) {
    delete static_cast<Hooks*>(data);
    return;
  }
  // The bus connection and the hooks live as long as the process.
  g_dbus_connection_signal_subscribe(bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager",
                                     "PrepareForSleep", "/org/freedesktop/login1", nullptr,
                                     G_DBUS_SIGNAL_FLAGS_NONE, onSignal, data, nullptr);
}

}  // namespace

void watchSleep(std::function<void()> onSuspend, std::function<void()> onResume) {
  g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, onBus, new Hooks{std::move(onSuspend), std::move(onResume)});
}

}  // namespace tw::linux_shell
