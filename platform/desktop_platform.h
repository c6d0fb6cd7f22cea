#pragma once
// The real platform of the machine the program is built for.
#include "platform/platform.h"
#include "platform/result.h"

namespace tw {

Result<Platform> makeDesktopPlatform();

// The embedded pages (frontend/dist) by path; nullopt when absent.
std::optional<std::string> embeddedAsset(const std::string& path);
// The tray icon, a PNG carried inside the program.
std::string trayIconPng();

}  // namespace tw
