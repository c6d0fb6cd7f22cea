#include "platform/endpoints.h"

#include <cstdlib>

#include "platform/files.h"
#include "platform/json.h"

namespace tw {

std::string Endpoints::exchange(const std::string& id, const std::string& fallback) const {
  auto it = exchanges.find(id);
  return it == exchanges.end() ? fallback : it->second;
}

Result<Endpoints> loadEndpoints(const std::string& path) {
  // A list of a few dozen addresses: a file of a mebibyte is none.
  auto text = readFile(path, size_t{1} << 20);
  if (!text) return fail("cannot read " + path);
  auto doc = parseJson<nlohmann::json>(*text);
  if (!doc.is_object()) return fail(path + " is not a JSON object");
  Endpoints e;
  std::map<std::string, std::string*> fixed = {
      {"coinbaseRest", &e.coinbaseRest}, {"coinbaseWs", &e.coinbaseWs}, {"binanceWs", &e.binanceWs},
      {"binanceRest", &e.binanceRest},   {"upbitRest", &e.upbitRest},
      {"yahoo", &e.yahoo},               {"kisReal", &e.kisReal},       {"kisMock", &e.kisMock},
      {"telegram", &e.telegram},         {"api", &e.api},               {"news", &e.news},
  };
  for (auto& [key, value] : doc.items()) {
    if (key == "plainLoopback") {
      e.plainLoopback = value.is_boolean() && value.get<bool>();
      continue;
    }
    if (!value.is_string()) continue;
    auto it = fixed.find(key);
    if (it != fixed.end())
      *it->second = value.get<std::string>();
    else
      e.exchanges[key] = value.get<std::string>();
  }
  return e;
}

Endpoints endpointsFromEnvironment() {
  Endpoints e;
  if (const char* file = std::getenv("TICKWELL_ENDPOINTS"); file && *file) {
    if (auto loaded = loadEndpoints(file)) e = *loaded;
  }
  if (const char* api = std::getenv("TICKWELL_API"); api && *api) e.api = api;
  return e;
}

}  // namespace tw
