#include "market/exchange_ops.h"

#include "market/exchange_poll.h"
#include "market/exchange_table.h"

namespace tw {

void bindExchangeOps(Registry& r, std::function<Feed*()> feed) {
  r.bindFn("Exchanges", [] { return Json(Exchanges()); });
  r.bindFn("ExchangeStatus", [feed] {
    Feed* fd = feed();
    return fd ? Json(ExchangeStatus(*fd)) : Json::object();
  });
  r.bindWaiting("RequestExchange", [feed](std::string name) -> Result<void> {
    Feed* fd = feed();
    if (!fd) return fail("not ready");
    return RequestExchange(*fd, name);
  });
  r.bindFn("WantMarkets", [feed](std::vector<std::string> markets) {
    if (Feed* fd = feed()) WantMarkets(*fd, markets);
  });
}

}  // namespace tw
