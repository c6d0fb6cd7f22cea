#include "reports/version.h"

// The build date comes from the build tree's configuration (only this file
// sees it, so a new date rebuilds nothing else).
#ifndef TICKWELL_BUILD_DATE
#define TICKWELL_BUILD_DATE "unknown"
#endif

namespace tw {

std::string versionNumber() { return TICKWELL_VERSION; }

std::string appVersion() { return std::string(TICKWELL_VERSION) + " · " + TICKWELL_BUILD_DATE; }

}  // namespace tw
