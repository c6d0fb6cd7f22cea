#pragma once
// Runs a cpp-httplib server on 127.0.0.1, on a free port and on a thread of
// its own, as every loopback HTTP server of the tests does.
#include <thread>

namespace httplib {
class Server;
}

namespace tw::test {

// Binds server to a free loopback port and serves on thread; returns once
// it listens, with the port.
int serveOnLoopback(httplib::Server& server, std::thread& thread);
// Stops the server and waits for its thread.
void stopServing(httplib::Server& server, std::thread& thread);

}  // namespace tw::test
