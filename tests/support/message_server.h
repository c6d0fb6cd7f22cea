#pragma once
// A loopback HTTP server (127.0.0.1, a free port) that speaks the forms of
// the services alerts are sent to: the Telegram Bot API's sendMessage,
// Discord and Slack incoming webhooks, a plain webhook that takes any JSON,
// and the service endpoint's "/api/notify" e-mail path. Each answers as the
// real service does, errors and rate limits included, and every request is
// recorded for the test to read.
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tw::test {

struct Received {
  std::string path;
  std::string contentType;
  std::string body;
};

class MessageServer {
 public:
  MessageServer();
  ~MessageServer();
  MessageServer(const MessageServer&) = delete;
  MessageServer& operator=(const MessageServer&) = delete;

  // "http://127.0.0.1:PORT": the base of the Telegram Bot API and of the
  // service endpoint, and the host of the webhook addresses below.
  std::string base() const;

  // A bot that may post to one chat.
  void addBot(const std::string& token, const std::string& chatId);
  // New incoming webhooks; each returns its full address.
  std::string addDiscordHook();
  std::string addSlackHook();
  std::string addPlainHook();
  // The account e-mail address the service knows for this computer; "" for
  // none (the service then refuses to send).
  void setAccountEmail(const std::string& email);

  // Faults, for every request whose path begins with prefix:
  // - a rate limit, answered in the service's own form with its retry-after;
  void rateLimit(const std::string& prefix, int seconds);
  // - an answer of the test's own;
  void answer(const std::string& prefix, int status, const std::string& body,
              const std::string& contentType = "application/json");
  // - no answer until the server stops (the client's time-out ends it);
  void hang(const std::string& prefix);
  // - a redirect (status 3xx) to location.
  void redirect(const std::string& prefix, int status, const std::string& location);
  void clearFaults();

  std::vector<Received> received() const;
  // Requests whose path begins with prefix.
  std::vector<Received> receivedAt(const std::string& prefix) const;
  // The value of a header of the last request ("" when none).
  std::string lastHeader(const std::string& name) const;

 private:
  struct Fault {
    enum Kind { RateLimit, Fixed, Hang, Redirect } kind;
    int status = 0;
    int seconds = 0;
    std::string body, contentType;
  };
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::map<std::string, std::string> headers;
  };
  Reply handle(const std::string& path, const std::string& contentType, const std::string& body);
  Reply telegram(const std::string& path, const std::string& body);
  Reply discord(const std::string& path, const std::string& body);
  Reply slack(const std::string& path, const std::string& body);
  Reply notify(const std::string& body);
  static Reply rateLimited(const std::string& path, int seconds);

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::map<std::string, std::string> bots_;  // token → chat id
  std::vector<std::string> discord_, slack_, plain_;  // paths
  std::string email_;
  std::map<std::string, Fault> faults_;  // by path prefix
  std::vector<Received> received_;
  std::map<std::string, std::string> lastHeaders_;
  int next_ = 1;
};

}  // namespace tw::test
