#pragma once
// Everything the core needs of the machine, handed to it once at start-up.
#include <memory>

#include "platform/clock.h"
#include "platform/desktop_os.h"
#include "platform/endpoints.h"
#include "platform/net.h"
#include "platform/shell.h"

namespace tw {

struct Platform {
  std::shared_ptr<Shell> shell;
  std::shared_ptr<DesktopOS> os;
  Net net;
  std::shared_ptr<Clock> clock;
  Endpoints endpoints;
  // The user's configuration folder ("" when it cannot be found).
  std::string configDir;
};

// The user's configuration folder: XDG_CONFIG_HOME, else $HOME/.config; "" when neither is set.
std::string userConfigDir();

}  // namespace tw
