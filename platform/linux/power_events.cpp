#include "platform/linux/power_events.h"

#include <gio/gio.h>

namespace tw::linux_shell {

struct SleepWatch::State {
  std::function<void()> onSuspend, onResume;
  GCancellable* cancel = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;
  bool answered = false;
  bool orphaned = false;  // the watch ended before the bus answered
  ~State() {
    if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus, subscription);
    if (bus) g_object_unref(bus);
    g_object_unref(cancel);
  }
};

namespace {

void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
              gpointer data) {
  auto* state = static_cast<SleepWatch::State*>(data);
  if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(params, "(b)", &sleeping);
  // true: about to sleep; false: back from sleep.
  auto& fn = sleeping ? state->onSuspend : state->onResume;
  if (fn) fn();
}

void onBus(GObject*, GAsyncResult* res, gpointer data) {
  auto* state = static_cast<SleepWatch::State*>(data);
  GDBusConnection* bus = g_bus_get_finish(res, nullptr);
  state->answered = true;
  if (state->orphaned) {
    if (bus) g_object_unref(bus);
    delete state;
    return;
  }
  if (!bus) return;
  state->bus = bus;
  state->subscription = g_dbus_connection_signal_subscribe(
      bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
      "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, state, nullptr);
}

}  // namespace

SleepWatch::SleepWatch(std::function<void()> onSuspend, std::function<void()> onResume)
    : state_(new State{std::move(onSuspend), std::move(onResume)}) {
  g_bus_get(G_BUS_TYPE_SYSTEM, state_->cancel, onBus, state_);
}

SleepWatch::~SleepWatch() {
  if (state_->answered) {
    delete state_;
    return;
  }
  // The bus has not answered yet: its answer (cancelled now) frees the state.
  state_->orphaned = true;
  state_->onSuspend = nullptr;
  state_->onResume = nullptr;
  g_cancellable_cancel(state_->cancel);
}

}  // namespace tw::linux_shell
