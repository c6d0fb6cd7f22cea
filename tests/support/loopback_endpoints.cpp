/*
 * Points every endpoint it sets at one port that refusedPort() has just let go, so connections are
 * refused.
 */
#include "support/loopback_endpoints.h"

#include "support/loopback_socket.h"

namespace tw::test {

Endpoints loopbackEndpoints() {
  const std::string host = "127.0.0.1:" + std::to_string(refusedPort());
  Endpoints e;
  e.coinbaseRest = e.yahoo = e.kisReal = e.kisMock = e.telegram = e.api = e.news = "http://" + host;
  e.coinbaseWs = e.binanceWs = "ws://" + host;
  return e;
}

}  // namespace tw::test
