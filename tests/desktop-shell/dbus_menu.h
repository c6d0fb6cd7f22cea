#pragma once
// What the tray exports on the session bus (the D-Bus menu a panel shows).
#include "platform/json.h"

namespace tw::test {

// The exported menu of this process's tray: [{label, kind, enabled,
// checked?, children?}] with kind "text", "separator", "check", "radio" or
// "submenu"; null when nothing is exported.
Json exportedTrayMenu();

}  // namespace tw::test
