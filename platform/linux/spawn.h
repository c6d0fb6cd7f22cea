#pragma once
// Starting programs directly (no shell in between, so no argument is ever
// read as shell syntax) without waiting for them.
#include <string>
#include <vector>

#include "platform/result.h"

namespace tw::linux_shell {

// Starts path with args; a path without "/" is looked up in PATH. The child is
// reaped in the background when it ends.
Result<void> spawnDetached(const std::string& path, const std::vector<std::string>& args);

}  // namespace tw::linux_shell
