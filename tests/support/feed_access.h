#pragma once
// The tests' look inside the quote store, for state that no operation of the
// store hands out or takes in yet.
#include <memory>
#include <string>

#include "market/feed.h"

namespace tw {

struct FeedAccess {
  // A stream's live connection, as its keeper records it once connected.
  static void addConnection(Feed& fd, const std::string& stream, std::shared_ptr<WebSocket> ws) {
    std::lock_guard lock(fd.mu_);
    fd.conns_[stream] = std::move(ws);
  }
  // A stock quote under its symbol, as the stock poller will keep it.
  static void putStock(Feed& fd, const Quote& q) {
    std::lock_guard lock(fd.mu_);
    fd.stock_[q.Sym] = q;
  }
};

}  // namespace tw
