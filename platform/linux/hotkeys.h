#pragma once
// Global shortcuts: key grabs on the root window, one per lock-key variant
// (Caps Lock, Num Lock), so the shortcut works whatever locks are on. A
// combination another client already grabbed fails cleanly. UI thread only.
#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tw::linux_shell {

struct KeyCombo {
  unsigned modifiers = 0;  // X modifier masks
  unsigned long keysym = 0;
};

// "Ctrl+Alt+Shift+T" → modifiers and key; an error for unknown parts.
Result<KeyCombo> parseCombination(const std::string& text);

class Hotkeys {
 public:
  explicit Hotkeys(std::function<void(const std::function<void()>&)> guard);
  ~Hotkeys();

  Result<void> add(const std::string& combination, std::function<void()> action);

 private:
  struct Grab {
    unsigned keycode;
    unsigned modifiers;
    std::function<void()> action;
  };
  static int filter(void* xevent, void* event, void* self);

  std::function<void(const std::function<void()>&)> guard_;
  std::vector<Grab> grabs_;
  bool filtering_ = false;
};

}  // namespace tw::linux_shell
