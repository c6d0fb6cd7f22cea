#pragma once
// Connects the alerter to the service: the decks and layout it evaluates, the
// quotes, the alert settings, the pages' events, the shell's notifications and
// file manager, the deck change log of relayout and the prune of Set("keep").
#include <memory>

#include "alerts/alerter.h"
#include "platform/clock.h"
#include "platform/shell.h"

namespace tw {

class TickerService;

// The alerter of the data folder; its notifications go through the shell.
std::shared_ptr<Alerter> makeAlerter(const std::string& dataDir, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<Shell> shell);

// Hooks svc.alerter up to the service's stores and shell.
void wireAlerts(TickerService& svc);

}  // namespace tw
