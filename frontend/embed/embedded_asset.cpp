// Looks up an embedded page file by the path of its address.
#include <algorithm>

#include "embed/asset_table.h"
#include "platform/desktop_platform.h"

namespace tw {

std::optional<std::string> embeddedAsset(const std::string& request) {
  // Addresses may carry a query or a fragment ("/index.html?window=bar");
  // the root and a bare name mean the same file as "/index.html".
  std::string path = request.substr(0, request.find_first_of("?#"));
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  if (path == "/") path = "/index.html";

  auto entries = assets::table();
  auto it = std::lower_bound(entries.begin(), entries.end(), path,
                             [](const assets::Entry& e, const std::string& p) { return e.path < p; });
  if (it == entries.end() || it->path != path) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(it->data), it->size);
}

}  // namespace tw
