#pragma once
// The history worker: fetches each wanted key's candles once when it is
// first wanted, then again on a slow schedule, and extends the series with
// the live quotes in between. A failed fetch keeps what the store has and is
// tried again later, a little later each time.
//
// Each round asks every source at most requestsPerRound times, so a bar full
// of new keys is fetched over a few rounds instead of in one burst.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "market/history/history_store.h"
#include "market/quote.h"
#include "platform/clock.h"
#include "platform/endpoints.h"
#include "platform/net.h"
#include "platform/result.h"

namespace tw {

inline constexpr Millis kHistoryRound{5000};
inline constexpr Millis kHistoryDayRefresh{15 * 60 * 1000};
inline constexpr Millis kHistoryYearRefresh{6 * 60 * 60 * 1000};
inline constexpr Millis kHistoryFirstRetry{60 * 1000};
inline constexpr Millis kHistoryLongestRetry{30 * 60 * 1000};
// Changed series are written at most this often (and after every fetch).
inline constexpr Millis kHistorySaveEvery{60 * 1000};

struct HistoryInputs {
  Net net;
  std::shared_ptr<Clock> clock;
  Endpoints endpoints;
  // The live quote of a key (an empty quote when unknown).
  std::function<Quote(std::string_view key)> quote;
  // Whether a coin streams from Binance rather than Coinbase.
  std::function<bool(std::string_view coin)> fromBinance;
  // The keys wanted now, asked before every round of run(); none: only want().
  std::function<std::set<std::string>()> wanted;
  // Whether a broker is connected: without one a stock keeps to its live quotes.
  std::function<bool()> brokerConnected;
  // A stock's candles through the broker: 5-minute ones for Span::Day, daily
  // ones for Span::Year. It paces its own requests and ends early on stop.
  std::function<Result<std::vector<Candle>>(std::string_view sym, Span span, std::stop_token stop)> stockCandles;
  // Called after a key's series changed, with no lock held.
  std::function<void(const std::string& key)> changed;
};

class HistoryWorker {
 public:
  HistoryWorker(std::shared_ptr<HistoryStore> store, HistoryInputs inputs);

  // The keys whose history is wanted from now on.
  void want(const std::set<std::string>& keys);
  // Rounds every kHistoryRound until stopped.
  void run(std::stop_token stop);
  // One round: live quotes, due fetches, writes. A stop ends it before the
  // next request, so quitting waits for one request at most.
  void round(std::stop_token stop = {});

  HistoryStore& store() { return *store_; }

 private:
  struct Due {
    MonoTime at{};  // zero: now
    int failures = 0;
  };
  // Fetches one span of key; false when the source refused or was not reached.
  bool fetch(const std::string& key, CandleSource source, Span span, std::stop_token stop);

  const std::shared_ptr<HistoryStore> store_;
  const HistoryInputs in_;
  std::shared_ptr<HttpClient> http_;

  std::mutex mu_;  // guards wanted_ (want comes from other threads)
  std::set<std::string> wanted_;
  bool wantedChanged_ = false;

  // The worker's own state: only round() touches it.
  std::map<std::pair<std::string, Span>, Due> due_;
  std::map<std::string, int64_t> lastTs_;  // last live quote time taken per key
  MonoTime lastSave_{};
};

}  // namespace tw
