#pragma once
// Usage and error reports to the maker's service, each only with the user's
// consent (given once the user has seen the choice): the daily usage record
// ("usage" exactly "on") and error records ("errors" exactly "on"), both posted as JSON to the service's /api/usage
// and identified only by the random install id.
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "base/settings.h"
#include "base/tasks.h"
#include "decks/line_info.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/result.h"

namespace tw {

// What the usage record is made of, asked for when a record is due. Each is
// optional: a missing source counts as nothing in use.
struct UsageSources {
  std::function<Settings()> settings;
  std::function<Result<std::string>()> studioDocument;  // the studio's document, "" when none
  std::function<std::vector<LineInfo>()> layout;
  std::function<bool()> brokerConnected;
  std::function<bool()> alertsOn;                        // some published alert is switched on
  std::function<std::vector<std::string>()> channels;    // kinds of delivery channel set up, "email" included
  std::function<WallTime()> lastStudioSave;              // zero when never saved in this run
};

struct ReporterDeps {
  std::string dataDir;           // where install.id is kept and the previous log is read
  std::string endpoint;          // the service address; records go to endpoint + "/api/usage"
  std::shared_ptr<HttpClient> http;
  std::shared_ptr<Clock> clock;
  std::function<bool()> errorConsent;  // true when the user agreed to error reports
  UsageSources usage;
};

class Reporter {
 public:
  explicit Reporter(ReporterDeps deps);
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;
  ~Reporter();

  // The install id, read or made once and then cached.
  std::string installID();

  // Posts one record and waits for the answer, which is not read; every
  // failure is ignored.
  void postUsage(const Json& record);

  // Builds and posts the usage record of day when the user agreed to it.
  void sendUsage(const std::string& day, int64_t minutes);

  // The daily loop: a record after the first and second minute of a run and
  // then every hour, and the old day's record when the date changes.
  void watchUsage(std::stop_token stop);

  // One error record in the background, unless consent is missing, the same
  // text was sent already in this run or 20 records were.
  void sendError(const std::string& message);
  // context + ": " + the failure's text.
  void reportError(const std::string& context, const std::string& failure);

  // Makes sure the install id exists and reports the previous run's crash.
  void afterConsent();

 private:
  const ReporterDeps deps_;
  std::mutex mu_;  // the report mutex: the id cache and the sent errors
  std::string id_;
  std::set<std::string> sent_;
  int sentCount_ = 0;
  Tasks posts_;  // declared last: stops before the rest goes
};

// Consent: a report counts as granted only when its setting is exactly "on"
// and the user has seen the choice once (nothing is sent before that).
bool errorsAgreed(const Settings& s);
bool usageAgreed(const Settings& s);

// "YYYY-MM-DD" of t in the local zone.
std::string localDay(WallTime t);

}  // namespace tw
