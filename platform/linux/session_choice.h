#pragma once
// Which desktop the shell talks to: Wayland where the session is a Wayland
// one whose compositor offers layer surfaces (made for panels and bars),
// else X11 (on a Wayland session without them, through XWayland).
// TICKWELL_DESKTOP=wayland or x11 forces either.
#include <functional>
#include <string>

namespace tw::linux_shell {

enum class DesktopKind { X11, Wayland };

struct SessionChoice {
  DesktopKind kind = DesktopKind::X11;
  // Why, for the log.
  std::string reason;
};

// The decision itself: waylandDisplay and forced are the environment's
// values (nullptr when unset); layerShellOffered is asked only when the
// answer depends on it.
SessionChoice chooseSession(const char* waylandDisplay, const char* forced,
                            const std::function<bool()>& layerShellOffered);

// Asks the Wayland compositor of WAYLAND_DISPLAY, on a short connection of its
// own, whether it offers zwlr_layer_shell_v1.
bool compositorOffersLayerShell();

// The log line that states the choice.
std::string sessionChoiceLine(const SessionChoice& choice);

}  // namespace tw::linux_shell
