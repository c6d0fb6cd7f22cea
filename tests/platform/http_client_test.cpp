// The program's HTTP clients against a loopback server: answers over the
// caller's cap fail the request, whether the server announces their length
// or sends them in chunks; a body left unread is never too large; redirects
// lead to https only, or nowhere when the request says so; a session keeps
// its connection between requests.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/net.h"

namespace tw {
namespace {

class LoopbackHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "text/plain");
    });
    server.Get("/port", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(portsM);
      ports.push_back(req.remote_port);
      res.set_content("ok", "text/plain");
    });
    server.Get("/chunked", [](const httplib::Request& req, httplib::Response& res) {
      size_t total = std::stoul(req.get_param_value("n"));
      res.set_chunked_content_provider("text/plain", [total, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
        std::string part(std::min<size_t>(64 * 1024, total - sent), 'y');
        sent += part.size();
        sink.write(part.data(), part.size());
        if (sent >= total) sink.done();
        return true;
      });
    });
    server.Get("/to", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", req.get_param_value("where"));
    });
    server.Get("/target", [this](const httplib::Request&, httplib::Response& res) {
      ++targetHits;
      res.set_content("reached", "text/plain");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void TearDown() override {
    server.stop();
    thread.join();
  }
  Result<HttpResponse> get(const std::string& path, size_t n, size_t cap) {
    HttpRequest req;
    req.url = "http://127.0.0.1:" + std::to_string(port) + path + "?n=" + std::to_string(n);
    req.maxBody = cap;
    return http->send(req);
  }

  std::vector<int> clientPorts(HttpClient& client, int requests) {
    for (int i = 0; i < requests; ++i) {
      auto r = client.get("http://127.0.0.1:" + std::to_string(port) + "/port");
      EXPECT_TRUE(r.ok() && r->status == 200);
    }
    std::lock_guard lock(portsM);
    return std::exchange(ports, {});
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }

  std::atomic<int> targetHits{0};
  std::mutex portsM;
  std::vector<int> ports;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::shared_ptr<HttpClient> http = systemHttpClient();
};

TEST_F(LoopbackHttp, AnswersUpToTheCapArriveWholeLongerOnesFail) {
  const size_t cap = 1 * kMiB;
  for (const char* path : {"/sized", "/chunked"}) {
    auto fits = get(path, cap, cap);
    ASSERT_TRUE(fits.ok()) << path << ": " << fits.error();
    EXPECT_EQ(fits->body.size(), cap) << path;

    auto over = get(path, cap + 1, cap);
    ASSERT_FALSE(over.ok()) << path;
    EXPECT_EQ(over.error(), "the answer is larger than 1 MiB") << path;
  }
}

TEST_F(LoopbackHttp, AnUnreadBodyIsNeverTooLarge) {
  for (const char* path : {"/sized", "/chunked"}) {
    HttpRequest req;
    req.url = base() + path + "?n=" + std::to_string(3 * kMiB);
    req.maxBody = 1 * kMiB;
    req.readBody = false;
    auto r = http->send(req);
    ASSERT_TRUE(r.ok()) << path << ": " << r.error();
    EXPECT_EQ(r->status, 200) << path;
    EXPECT_TRUE(r->body.empty()) << path;
  }
}

TEST_F(LoopbackHttp, ARequestThatFollowsNoRedirectGetsTheRedirect) {
  HttpRequest req;
  req.url = base() + "/to?where=" + base() + "/target";
  req.followRedirects = false;
  auto r = http->send(req);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->status, 307);
  EXPECT_EQ(r->header("Location"), base() + "/target");
  EXPECT_EQ(targetHits.load(), 0);
}

#ifndef _WIN32
// WinHTTP's redirect policies know only "never from https to http"; libcurl
// is told to follow to https alone.
TEST_F(LoopbackHttp, RedirectsAreFollowedToHttpsOnly) {
  auto r = http->get(base() + "/to?where=" + base() + "/target");
  EXPECT_FALSE(r.ok() && r->status == 200) << "followed to plain http";
  EXPECT_EQ(targetHits.load(), 0);
}
#endif

TEST_F(LoopbackHttp, ASessionKeepsItsConnectionAPlainClientDoesNot) {
  auto session = systemHttpSession();
  auto seen = clientPorts(*session, 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[1], seen[2]);

  seen = clientPorts(*http, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
}

}  // namespace
}  // namespace tw
