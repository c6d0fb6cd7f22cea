#pragma once
// The alerter: evaluates every alert rule of the decks on the bar once a
// second, fires the alerts whose condition has just become true, and keeps
// the alert and change logs with the once-set of "Only once" alerts.
//
// One per process, created at start-up before the service and connected to
// the rest of the program through an AlertHost. The lock mu guards the
// evaluation state, the once-set, the quiet-hours count and every write of
// the alert files; it is never held while an alert fires.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

#include "alerts/alert_host.h"
#include "alerts/jobs.h"
#include "alerts/report.h"
#include "platform/clock.h"

namespace tw {

// The frequency gate of one alert key.
struct AlertState {
  WallTime last{};  // when the key last fired; zero when never
};

// The edge of one alert key on one market: a coin shown twice on a line (in
// dollars and in won, say) has two prices, and each has its own edge.
struct EdgeState {
  bool was = false;   // the condition at the last applicable evaluation
  bool seen = false;  // at least one applicable evaluation since start
};

// No alert fires in the first 90 seconds after the alerter is created.
inline constexpr std::chrono::seconds kAlertHold{90};
inline constexpr Millis kAlertEvery{1000};
inline constexpr std::chrono::hours kKeepEvery{6};

inline constexpr const char* kOnceFile = "alerts-once.json";

class Alerter {
 public:
  // Loads the once-set and seeds each key's last firing from the alert log.
  Alerter(std::string dir, std::shared_ptr<Clock> clock, Notify note);
  ~Alerter();
  Alerter(const Alerter&) = delete;
  Alerter& operator=(const Alerter&) = delete;

  // Set once, before the loops start.
  void connect(AlertHost host);
  // The delivery channels; none until they exist (a channel choice then
  // sends nothing).
  void setChannels(std::shared_ptr<DeliveryChannels> channels);

  // ---- evaluation ----
  // One pass over every rule of every deck line shown on the bar.
  void checkAlerts(WallTime now);
  // Evaluates every second; sends the summary when quiet hours end.
  void watchAlerts(std::stop_token stop);

  // ---- firing ----
  // Grade actions, quiet hours, the "alert" event, the notification, and in
  // the background the channel send and the log append.
  void fire(int64_t barPos, const std::string& sym, WallTime now, const StudioLine& line, const AlertRule& rule,
            const Quote& q);
  // Appends one record to "alerts.jsonl".
  void log(const Fired& record);
  // The settings page's alert test: the "testalert" event, and the test
  // notification when the actions hold "toast".
  void testAlert(int64_t line, const std::string& act);
  Result<void> testNotification();

  // ---- logs and report ----
  // Records the symbols that market rules brought onto or took off the bar.
  void logChanges(const std::vector<LineInfo>& before, const std::vector<LineInfo>& after,
                  const std::vector<StudioLine>& lines);
  ReportData reportData() const;
  // Drops log records older than keep days ("" or anything below 1: none).
  void prune(const std::string& keep);
  // Prunes at once, then every six hours, by the keep setting.
  void watchKeep(std::stop_token stop);
  // Opens the data folder in the file manager.
  void openDataFolder();

  // Waits for the channel sends and log appends started so far.
  void waitForJobs() { jobs_.wait(); }
  // Passes the alert loop has finished, so a test can tell one has run.
  uint64_t loopPasses() const { return passes_.load(); }

  std::mutex mu;
  std::unordered_map<std::string, AlertState> state;  // by alert key
  // By alert key and quote key ("1|r1|" + "x:upbit/KRW:BTC"), or by alert key
  // alone for a symbol watched by its bare name. In memory only.
  std::unordered_map<std::string, EdgeState> edges;
  std::set<std::string> once;  // keys of "Only once" alerts that fired
  const std::string dir;       // the data folder
  const Notify note;
  // When the alerter was made, on the monotonic clock: the 90-second hold
  // must not grow by the size of a step when the wall clock is set back.
  const MonoTime started;

  int64_t held = 0;  // alerts reduced by quiet hours since they last ended

 private:
  // The edge and frequency decision for one applicable evaluation of an
  // alert key; fires when it passes.
  void consider(const std::string& key, const std::string& edgeKey, int64_t barPos, std::string_view sym, bool hit,
                WallTime now, const StudioLine& line, const AlertRule& rule, const Quote& q);
  void writeOnceLocked();
  void quietEnded(WallTime now);

  std::shared_ptr<Clock> clock_;
  AlertHost host_;
  std::shared_ptr<DeliveryChannels> channels_;  // guarded by mu
  std::atomic<uint64_t> passes_{0};
  Jobs jobs_;  // last: waited for before anything else goes
};

std::shared_ptr<Alerter> newAlerter(const std::string& dir, std::shared_ptr<Clock> clock, Notify note);

// A comma-separated action list holds word (a substring test, as the lists
// are tested everywhere).
inline bool hasAction(const std::string& list, const char* word) { return list.find(word) != std::string::npos; }

}  // namespace tw
