#pragma once
// The harness's loopback server on 127.0.0.1: the embedded pages over HTTP
// at the root, and the page bridge as a WebSocket at "/bridge", both on one
// port (libwebsockets). Calls run on a few worker threads (CallRunner);
// answers and events are queued per page and written by the network thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/json.h"
#include "platform/result.h"
#include "tools/harness/call_runner.h"

struct lws;
struct lws_context;

namespace tw::harness {

struct ServerConfig {
  int port = 0;  // 0 picks a free port
  std::function<std::optional<std::string>(const std::string& path)> assets;
  std::function<Result<Json>(const std::string& name, const Json& args)> call;
};

class BridgeServer {
 public:
  // Listens on 127.0.0.1 and starts serving.
  static Result<std::unique_ptr<BridgeServer>> start(ServerConfig config);
  ~BridgeServer();

  int port() const { return port_; }
  // Sends an event to the pages of that window ("" for every page).
  void sendEvent(const std::string& event, const Json& data, const std::string& window);
  // Stops serving: the network thread ends, calls in progress finish, pages
  // are disconnected. Also done by the destructor.
  void stop();

  // The network thread's entry from libwebsockets; not for other callers.
  int onCallback(lws* wsi, int reason, void* user, void* in, size_t len);

 private:
  explicit BridgeServer(ServerConfig config);

  struct Page {
    lws* wsi = nullptr;
    std::optional<std::string> window;  // nullopt until the page names it
    std::deque<std::string> out;
  };

  void enqueue(uint64_t page, std::string text);
  void onMessage(uint64_t page, const std::string& text);
  bool originAllowed(const std::string& origin) const;

  ServerConfig config_;
  lws_context* ctx_ = nullptr;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread service_;
  std::unique_ptr<CallRunner> runner_;

  std::mutex m_;  // guards pages_ and closed_
  std::map<uint64_t, Page> pages_;
  uint64_t nextPage_ = 1;
  bool closed_ = false;  // no more writes may be queued
};

}  // namespace tw::harness
