#pragma once
// The Korea Investment open API client: one user's key, its access token
// (cached in the credential store across runs) and the three price calls the
// program makes.
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "broker/kis_records.h"
#include "market/quote.h"
#include "platform/clock.h"
#include "platform/desktop_os.h"
#include "platform/json.h"
#include "platform/net.h"
#include "platform/result.h"

namespace tw {

// What a client talks to. Every client gets an HTTP client of its own.
struct KisDeps {
  std::function<std::shared_ptr<HttpClient>()> newHttp;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<DesktopOS> creds;  // the credential store
  std::string realHost;              // base address of the real-account host
  std::string mockHost;              // base address of the practice-account host
  Millis timeout{10000};             // every request
};

// A price as the domestic test call reads it.
struct KisPrice {
  double price = 0;
  double chg = 0;  // percent
};

// An overseas price.
struct KisOverseas {
  double last = 0;
  double chg = 0;   // percent
  double base = 0;  // previous close
  double vol = 0;
};

// The longest access token kept. The broker's tokens are a few hundred
// bytes; anything far longer would go out as a header on every request.
inline constexpr std::size_t kMaxTokenLength = 4096;

// How long the client waits after a failed token request before it asks again.
inline constexpr std::chrono::seconds kTokenRetryWait{60};

// True for the broker's refusal of the token a request carried (unknown,
// not found, expired): the token is dropped and a new one asked for.
bool tokenRefused(std::string_view msgCode);

// "71,000" → 71000; 0 for anything that is not a finite decimal number.
double kisFloat(std::string_view text);

// The overseas exchange code of a US market's name: AMEX, NYSE Arca and NYSE
// American → AMS, NYSE → NYS, anything else → NAS.
std::string kisExchangeCode(std::string_view market);

class KisClient {
 public:
  KisClient(KisKey key, const KisDeps& deps);
  KisClient(const KisClient&) = delete;
  KisClient& operator=(const KisClient&) = delete;

  const KisKey& key() const { return k_; }
  // The base address of the key's environment: the real host only for "real".
  const std::string& host() const { return host_; }

  // The access token: the one held, else the cached one of this key and
  // environment, while more than a minute of its life is left; else a new one.
  // Callers wait for each other, so parallel calls never ask for two. After
  // a failed request no new one is made for kTokenRetryWait: callers get the
  // same error meanwhile, and the wait is logged once.
  Result<std::string> getToken();

  // Forgets token, here and in the credential store, unless a newer one has
  // already taken its place.
  void dropToken(const std::string& token);

  // GETs path with the query (keys sorted) and the token; on the broker's
  // success ("rt_cd" "0") puts "output" in output, else fails with the
  // broker's message. When the broker refuses the token itself, it is
  // dropped and the request made once more with a new one.
  Result<void> get(const std::string& path, const std::string& trId,
                   const std::map<std::string, std::string>& params, Json& output);

  // As get, but on success answer is the broker's whole answer: the chart
  // inquiries put their rows in "output1" and "output2".
  Result<void> getAnswer(const std::string& path, const std::string& trId,
                         const std::map<std::string, std::string>& params, Json& answer);

  // One domestic stock's price and change; tests a new key.
  Result<KisPrice> domestic(const std::string& code);
  // One domestic stock's price, change, high, low, base price (as Open) and volume.
  Result<Quote> domesticFull(const std::string& code);
  // One US stock's last price, change, base price and volume.
  Result<KisOverseas> overseas(const std::string& market, const std::string& ticker);

 private:
  Result<std::string> requestToken();  // holds mu_
  Result<void> getOf(const std::string& path, const std::string& trId,
                     const std::map<std::string, std::string>& params, bool whole, Json& output);
  // One GET with this token; refused is set when the broker refused the token.
  // whole: output is the whole answer, else its "output".
  Result<void> getWith(const std::string& token, const std::string& url, const std::string& trId, bool whole,
                       Json& output, bool& refused);

  const KisKey k_;
  const std::shared_ptr<HttpClient> hc_;
  const std::shared_ptr<Clock> clock_;
  const std::shared_ptr<DesktopOS> creds_;
  const std::string host_;
  const Millis timeout_;

  std::mutex mu_;  // held for the whole of getToken
  std::string token_;  // "" when none
  WallTime exp_{};
  // After a failed token request: no new request before retryAt_ (on the
  // monotonic clock), and tokenError_ is what callers get until then.
  MonoTime retryAt_{};
  std::string tokenError_;
};

}  // namespace tw
