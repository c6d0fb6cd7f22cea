// Stands in for the embedded pages when the front end is not part of the build.
#include "platform/desktop_platform.h"

namespace tw {

std::optional<std::string> embeddedAsset(const std::string&) { return std::nullopt; }

}  // namespace tw
