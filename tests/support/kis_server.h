#pragma once
// A loopback Korea Investment open API host (127.0.0.1, a free port) in the
// broker's own forms: access tokens issued at most once a minute per app key
// and refused once expired, the domestic and overseas price inquiries with
// their transaction ids and headers checked, and the misbehaviour a client
// meets: per-second limit bursts, HTML error pages, slow answers.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"

namespace httplib {
class Server;
}

namespace tw::test {

class KisServer {
 public:
  using Now = std::function<std::chrono::steady_clock::time_point()>;
  // now is the server's clock for token lives and the one-a-minute rule;
  // tests on a manual clock hand in its monotonic time.
  explicit KisServer(Now now = nullptr);
  ~KisServer();
  KisServer(const KisServer&) = delete;
  KisServer& operator=(const KisServer&) = delete;

  // "http://127.0.0.1:PORT"
  std::string base() const;

  // An app key this host knows, with its secret.
  void addAccount(const std::string& key, const std::string& secret);
  // How long new tokens live (default a day), and the "expires_in" announced
  // with them when it should differ from their life.
  void setTokenLife(std::chrono::seconds life);
  void setAnnouncedLife(int seconds);

  // The "output" of a domestic price by stock code; an unknown code is
  // answered with the broker's no-data message.
  void setDomestic(const std::string& code, Json output);
  // The "output" of an overseas price by exchange code and ticker; an
  // unknown ticker is answered with success and every field empty.
  void setOverseas(const std::string& excd, const std::string& symb, Json output);
  // A domestic output with these values, as the broker writes them.
  static Json domesticOutput(const std::string& price, const std::string& chg, const std::string& high,
                             const std::string& low, const std::string& base, const std::string& vol);
  // An overseas output with these values.
  static Json overseasOutput(const std::string& last, const std::string& rate, const std::string& base,
                             const std::string& tvol);

  // One candle of a chart the host answers from: t is its start in Unix ms
  // (a daily candle's trading date at 00:00 UTC).
  struct Bar {
    int64_t t = 0;
    double open = 0, high = 0, low = 0, close = 0, volume = 0;
  };
  // The daily and the minute chart of a stock code, or of "EXCD/SYMB"
  // overseas. Domestic minute bars are one-minute bars and the host answers
  // the latest Korean date's only; overseas ones are the NMIN asked for.
  // The host pages them as the broker does: domestic daily rows between the
  // two dates, overseas daily rows up to BYMD, 100 at most; domestic minutes
  // up to FID_INPUT_HOUR_1, 30 at most; overseas minutes NREC at most (120).
  void setCharts(const std::string& sym, std::vector<Bar> daily, std::vector<Bar> minutes);

  // The next n price requests (for that stock code or ticker only, when one
  // is named) are answered with the per-second limit error.
  void limitBurst(int n, const std::string& sym = "");
  // Forgets every token issued so far, as the broker does when it revokes
  // them: requests that carry one are refused with EGW00121.
  void revokeTokens();
  // The next request to path gets this answer instead of its own.
  void push(const std::string& path, int status, std::string body, std::string contentType = "application/json");
  // Every answer waits this long first.
  void setDelay(std::chrono::milliseconds delay);

  struct Request {
    std::string method;
    std::string path;
    std::string target;                         // path and query as sent
    std::map<std::string, std::string> params;  // the query, decoded
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
    std::chrono::steady_clock::time_point at;   // on the server's clock
  };
  std::vector<Request> requests() const;
  // The price requests (domestic and overseas) in arrival order.
  std::vector<Request> priceRequests() const;
  int count(const std::string& path) const;
  // Tokens issued so far, oldest first.
  std::vector<std::string> tokens() const;

  static constexpr const char* kTokenPath = "/oauth2/tokenP";
  static constexpr const char* kDomesticPath = "/uapi/domestic-stock/v1/quotations/inquire-price";
  static constexpr const char* kOverseasPath = "/uapi/overseas-price/v1/quotations/price";
  static constexpr const char* kDomesticDailyPath = "/uapi/domestic-stock/v1/quotations/inquire-daily-itemchartprice";
  static constexpr const char* kDomesticMinutesPath = "/uapi/domestic-stock/v1/quotations/inquire-time-itemchartprice";
  static constexpr const char* kOverseasDailyPath = "/uapi/overseas-price/v1/quotations/dailyprice";
  static constexpr const char* kOverseasMinutesPath = "/uapi/overseas-price/v1/quotations/inquire-time-itemchartprice";

 private:
  struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json; charset=UTF-8";
  };
  struct Token {
    std::string key;
    std::chrono::steady_clock::time_point expires;
  };
  Answer token(const Request& req);
  Answer price(const Request& req, bool domestic);
  // Who asks, with mu_ held: an error answer unless a live token of a known
  // key comes with that key, its secret, trId and the personal customer type.
  std::optional<Answer> refusal(const Request& req, const char* trId) const;
  Answer chart(const Request& req);

  Now now_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mu_;
  std::map<std::string, std::string> accounts_;  // key → secret
  std::map<std::string, std::chrono::steady_clock::time_point> lastIssue_;  // key → last token issued
  std::map<std::string, Token> tokens_;
  std::vector<std::string> issued_;
  std::chrono::seconds life_{86400};
  std::optional<int> announced_;
  std::map<std::string, Json> domestic_;
  std::map<std::string, Json> overseas_;  // "EXCD/SYMB"
  std::map<std::string, std::pair<std::vector<Bar>, std::vector<Bar>>> charts_;  // daily, minutes
  int burst_ = 0;
  std::string burstSym_;
  std::map<std::string, std::deque<Answer>> pushed_;
  std::chrono::milliseconds delay_{0};
  std::vector<Request> requests_;
};

}  // namespace tw::test
