#include "broker/bind.h"

#include "broker/brokers.h"
#include "market/feed.h"

namespace tw {

void bindBrokerOps(Registry& r, std::function<Brokers*()> brokers, std::function<Feed*()> feed) {
  r.bindWaiting("BrokerConnect",
           [brokers](std::string name, std::string key, std::string secret, std::string env) -> Result<std::string> {
             Brokers* br = brokers();
             if (!br) return fail("Tickwell is still starting.");
             return br->connect(name, key, secret, env);
           });
  r.bindFn("BrokerList", [brokers]() {
    Json out = Json::array();
    if (Brokers* br = brokers())
      for (const auto& b : br->list()) out.push_back(b);
    return out;
  });
  r.bindFn("BrokerRemove", [brokers](std::string name) {
    if (Brokers* br = brokers()) br->remove(name);
  });
  r.bindFn("StudioStocks", [feed]() {
    Json out = Json::array();
    if (Feed* fd = feed())
      for (const auto& q : fd->allStocks()) out.push_back(q);
    return out;
  });
}

}  // namespace tw
