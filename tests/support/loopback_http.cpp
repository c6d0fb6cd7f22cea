#include "support/loopback_http.h"

#include <httplib.h>

#include <chrono>

namespace tw::test {

int serveOnLoopback(httplib::Server& server, std::thread& thread) {
  // A connection the client keeps open holds one of the server's threads,
  // and stopping waits for it to go idle for this long (five seconds by
  // default: a pause at the end of every test where the client's pool keeps
  // its connections past the client, as WinHTTP's does).
  server.set_keep_alive_timeout(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  thread = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
  return port;
}

void stopServing(httplib::Server& server, std::thread& thread) {
  server.stop();
  if (thread.joinable()) thread.join();
}

}  // namespace tw::test
