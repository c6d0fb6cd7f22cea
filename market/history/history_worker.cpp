/*
 * Keeps the history store filled by running one round after another until it is asked to stop. A
 * round takes a copy of the wanted keys, feeds their live quotes to the store, fetches the spans
 * that are due within each source's budget, saves, and then reports the changed keys. want may
 * replace the key set between rounds; mu_ guards that set and its changed flag, while round alone
 * uses the due times and last quote times.
 */
#include "market/history/history_worker.h"

#include <algorithm>
#include <vector>

#include "base/log.h"
#include "base/tasks.h"
#include "platform/answer_caps.h"

namespace tw {

namespace {

// Wall time dates candles and requests; due times and save intervals use the monotonic clock,
// which clock changes do not move.
int64_t wallMs(Clock& clock) {
  return std::chrono::duration_cast<Millis>(clock.now().time_since_epoch()).count();
}

}  // namespace

// http_ is taken from in_ because inputs has been moved from by then, so in_ must be declared
// before http_.
HistoryWorker::HistoryWorker(std::shared_ptr<HistoryStore> store, HistoryInputs inputs)
    : store_(std::move(store)), in_(std::move(inputs)), http_(in_.net.http) {}

void HistoryWorker::want(const std::set<std::string>& keys) {
  {
    std::lock_guard lock(mu_);
    // run may pass the same set each round; round still calls the store's want, which is what lets
    // unwanted keys expire.
    if (keys == wanted_) return;
    wanted_ = keys;
    wantedChanged_ = true;
  }
  // The store learns at once, so a card opened now finds what its file kept.
  store_->want(keys, wallMs(*in_.clock));
}

void HistoryWorker::run(std::stop_token stop) {
  while (!stop.stop_requested()) {
    runGuarded([this, &stop] {
      if (in_.wanted) want(in_.wanted());
      round(stop);
    });
    if (!in_.clock->sleepFor(kHistoryRound, stop)) break;
  }
  // Writes what changed after the last save within a round.
  store_->saveChanged();
}

bool HistoryWorker::fetch(const std::string& key, CandleSource source, Span span, std::stop_token stop) {
  const int64_t now = wallMs(*in_.clock);
  // Gathers all pages and merges them only at the end, so a failure on the second page leaves the
  // series untouched.
  std::vector<Candle> all;
  // candleRequests gives no addresses for the broker, so the loop below is skipped and these
  // candles go straight to the merge.
  if (source == CandleSource::Broker) {
    auto candles = in_.stockCandles(splitKey(key).name, span, stop);
    if (!candles) {
      logf("[history] {}: {}", key, candles.error());
      return false;
    }
    all = std::move(*candles);
  }
  for (const std::string& url : candleRequests(in_.endpoints, source, key, span, now)) {
    if (stop.stop_requested()) return false;
    HttpRequest req;
    req.url = url;
    req.headers = {{"User-Agent", "Mozilla/5.0"}};
    req.timeout = Millis{10000};
    req.maxBody = kIndexAnswerCap;
    auto resp = http_->send(req);
    if (!resp) {
      logf("[history] {}: {}", key, resp.error());
      return false;
    }
    if (resp->status != 200) {
      logf("[history] {}: HTTP {}", key, resp->status);
      return false;
    }
    auto candles = readCandles(source, resp->body);
    if (!candles) {
      logf("[history] {}: {}", key, candles.error());
      return false;
    }
    all.insert(all.end(), candles->begin(), candles->end());
  }
  // The time is read again because the requests may have taken many seconds.
  store_->merge(key, span, all, wallMs(*in_.clock));
  return true;
}

void HistoryWorker::round(std::stop_token stop) {
  std::set<std::string> wanted;
  {
    std::lock_guard lock(mu_);
    wanted = wanted_;
    if (wantedChanged_) {
      wantedChanged_ = false;
      // Entries are per key and span, so both spans of a key go together.
      std::erase_if(due_, [&](const auto& d) { return !wanted.contains(d.first.first); });
      std::erase_if(lastTs_, [&](const auto& d) { return !wanted.contains(d.first); });
    }
  }
  // The store drops keys unwanted long enough on its own clock.
  store_->want(wanted, wallMs(*in_.clock));

  std::set<std::string> changed;
  // Live quotes first, so a fetch that fails still leaves the series moving.
  for (const std::string& key : wanted) {
    if (!in_.quote) break;
    Quote q = in_.quote(key);
    if (q.Ts <= 0 || q.Price <= 0) continue;
    // A new entry starts at 0, which no accepted quote time equals, so a key's first quote goes
    // through.
    int64_t& last = lastTs_[key];
    if (q.Ts == last) continue;
    last = q.Ts;
    if (store_->tick(key, q.Ts, q.Price, q.Vol, wallMs(*in_.clock))) changed.insert(key);
  }

  std::map<CandleSource, int> budget;
  bool fetched = false;
  const MonoTime now = in_.clock->mono();
  for (const std::string& key : wanted) {
    bool fromBinance = false;
    if (splitKey(key).kind == KeyKind::Coin && in_.fromBinance) fromBinance = in_.fromBinance(splitKey(key).name);
    const CandleSource source = candleSourceOf(key, fromBinance);
    const bool viaBroker = source == CandleSource::Broker && in_.stockCandles && in_.brokerConnected &&
                           in_.brokerConnected();
    // No due time is touched here, so stocks are tried as soon as a round finds the broker
    // connected, and a successful fetch clears the mark.
    if (source == CandleSource::LiveOnly || (source == CandleSource::Broker && !viaBroker)) {
      store_->setLiveOnly(key, true);
      continue;
    }
    for (Span span : {Span::Day, Span::Year}) {
      if (stop.stop_requested()) break;
      Due& due = due_[{key, span}];
      if (due.at > now) continue;
      // The number of addresses depends on the key and span, not on the time, so 0 serves for
      // counting.
      const int cost =
          viaBroker ? 1 : static_cast<int>(candleRequests(in_.endpoints, source, key, span, 0).size());
      if (cost == 0) {  // a key its source cannot name: live quotes only
        store_->setLiveOnly(key, true);
        due.at = now + kHistoryYearRefresh;
        continue;
      }
      int& used = budget[source];
      // The due time stays as it is, so the span remains due. Fetched spans move theirs on, which
      // gives later keys their turn.
      if (used + cost > requestsPerRound(source)) continue;  // next round
      used += cost;
      if (fetch(key, source, span, stop)) {
        due.failures = 0;
        due.at = now + (span == Span::Day ? kHistoryDayRefresh : kHistoryYearRefresh);
        fetched = true;
        store_->setLiveOnly(key, false);
        changed.insert(key);
      } else {
        // The wait doubles with each failure in a row: 1, 2, 4 and up to 32 times the first retry,
        // then capped by kHistoryLongestRetry. The limit of 5 also keeps the shift from
        // overflowing.
        Millis wait = kHistoryFirstRetry * (1 << std::min(due.failures, 5));
        due.at = now + std::min(wait, kHistoryLongestRetry);
        ++due.failures;
      }
    }
  }

  if (fetched || in_.clock->mono() - lastSave_ >= kHistorySaveEvery) {
    store_->saveChanged();
    lastSave_ = in_.clock->mono();
  }
  // Called with mu_ released and after the store is up to date. The set reports a key once even if
  // its quote and both spans changed.
  if (in_.changed)
    for (const std::string& key : changed) in_.changed(key);
}

}  // namespace tw
