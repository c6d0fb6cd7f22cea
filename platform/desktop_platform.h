#pragma once
// The real platform of the machine the program is built for.
#include "platform/platform.h"
#include "platform/result.h"

#include <optional>
#include <string>

namespace tw {

Result<Platform> makeDesktopPlatform();

// One instance per user and identity. True when another process of this user
// already runs as id: it has been told of this launch, and this process should
// end at once. Otherwise this process now holds the identity. Call it before
// anything else that a second launch must not do (the log, the windows).
bool anotherInstanceRuns(const std::string& id);

// Why the web view the windows are drawn with cannot work on this machine,
// or nullopt when it can. Asked before any window is made.
std::optional<std::string> webViewUnavailable();
// Tells the user, in a message box of the system's own, that the windows
// cannot be shown, why, and where to get what is missing. Returns once the
// user has closed it, with whether they asked for the download page.
bool explainWebViewUnavailable(const std::string& reason);

// The embedded pages (frontend/dist) by path; nullopt when absent.
std::optional<std::string> embeddedAsset(const std::string& path);
// The tray icon, a PNG carried inside the program.
std::string trayIconPng();

}  // namespace tw
