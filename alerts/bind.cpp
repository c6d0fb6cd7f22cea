#include "alerts/bind.h"

#include "alerts/alert_conds.h"
#include "alerts/alerter.h"

namespace tw {

namespace {
const char* const kNotReady = "Tickwell is still starting.";
}

void bindAlerts(Registry& r, std::function<Alerter*()> alerter) {
  r.bindFn("AlertConds", []() { return alertConds(); });
  r.bindFn("TestAlert", [alerter](int64_t line, std::string act) -> Result<void> {
    Alerter* al = alerter();
    if (!al) return fail(kNotReady);
    al->testAlert(line, act);
    return {};
  });
  r.bindFn("TestNotification", [alerter]() -> Result<void> {
    Alerter* al = alerter();
    if (!al) return fail(kNotReady);
    return al->testNotification();
  });
  r.bindFn("ReportData", [alerter]() -> Result<Json> {
    Alerter* al = alerter();
    if (!al) return fail(kNotReady);
    return Json(al->reportData());
  });
  r.bindFn("OpenDataFolder", [alerter]() {
    if (Alerter* al = alerter()) al->openDataFolder();
  });
}

}  // namespace tw
