#include "platform/linux/session_choice.h"

#include <wayland-client.h>

#include <cstring>
#include <string_view>

namespace tw::linux_shell {

SessionChoice chooseSession(const char* waylandDisplay, const char* forced,
                            const std::function<bool()>& layerShellOffered) {
  std::string_view force = forced ? forced : "";
  if (force == "x11") return {DesktopKind::X11, "TICKWELL_DESKTOP=x11"};
  if (force == "wayland") return {DesktopKind::Wayland, "TICKWELL_DESKTOP=wayland"};
  std::string note = force.empty() ? "" : " (TICKWELL_DESKTOP=" + std::string(force) + " is neither wayland nor x11)";
  if (!waylandDisplay || !*waylandDisplay) return {DesktopKind::X11, "no Wayland session" + note};
  if (!layerShellOffered())
    return {DesktopKind::X11, "the Wayland compositor offers no layer surfaces; through XWayland" + note};
  return {DesktopKind::Wayland, "the Wayland compositor offers layer surfaces" + note};
}

namespace {

void onGlobal(void* found, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(found) = true;
}

void onGlobalGone(void*, wl_registry*, uint32_t) {}

}  // namespace

bool compositorOffersLayerShell() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return false;
  bool found = false;
  static const wl_registry_listener listener = {onGlobal, onGlobalGone};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &found);
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return found;
}

std::string sessionChoiceLine(const SessionChoice& choice) {
  return std::string("desktop: ") + (choice.kind == DesktopKind::Wayland ? "Wayland" : "X11") + " (" + choice.reason +
         ")";
}

}  // namespace tw::linux_shell
