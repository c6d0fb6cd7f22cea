#pragma once
// The program's version as the user sees it and as the reports carry it.
#include <string>

namespace tw {

// "0.1.1": the version alone, as records carry it.
std::string versionNumber();
// "0.1.1 · 2026-11-12": the version and the build date, as the pages show it.
std::string appVersion();

}  // namespace tw
