#pragma once
// The alerts' bound operations: AlertConds, TestAlert, TestNotification,
// ReportData and OpenDataFolder.
#include <functional>

#include "platform/registry.h"

namespace tw {

class Alerter;

// alerter gives the alerter at call time (null before it exists: the
// operations that need it then answer with an error).
void bindAlerts(Registry& registry, std::function<Alerter*()> alerter);

}  // namespace tw
