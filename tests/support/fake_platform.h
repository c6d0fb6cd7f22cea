#pragma once
// A Platform made of the fake shell, desktop and manual clock, with typed
// access to each for the test side, and every outside host on loopback.
#include <memory>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell.h"
#include "platform/fake/manual_clock.h"
#include "platform/platform.h"
#include "support/loopback_endpoints.h"

namespace tw::test {

struct FakePlatform {
  std::shared_ptr<fake::FakeShell> shell = std::make_shared<fake::FakeShell>();
  std::shared_ptr<fake::FakeDesktop> os = std::make_shared<fake::FakeDesktop>();
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();

  Platform platform(const std::string& configDir) const {
    Platform p;
    p.shell = shell;
    p.os = os;
    p.clock = clock;
    p.configDir = configDir;
    p.endpoints = loopbackEndpoints();
    return p;
  }
};

}  // namespace tw::test
