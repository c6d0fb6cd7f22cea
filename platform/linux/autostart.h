#pragma once
// Start at sign-in: an XDG autostart entry, <config>/autostart/<name>.desktop,
// whose Exec line holds the quoted path of the running executable.
#include <string>

#include "platform/result.h"

namespace tw::linux_shell {

// The entry's file for an application named name (lower-cased).
std::string autostartPath(const std::string& name);
// The Exec value that starts executable with no arguments.
std::string autostartExec(const std::string& executable);

Result<void> enableAutostart(const std::string& name, const std::string& description);
Result<void> disableAutostart(const std::string& name);
bool autostartOn(const std::string& name);

}  // namespace tw::linux_shell
