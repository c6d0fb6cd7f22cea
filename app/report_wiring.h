#pragma once
// Connects the usage and error reports to the service: the settings, the
// studio's document, the layout, the published alerts and the broker it
// reports on, and the error reporter that the watchdog, the exchange poller
// and the "errors" setting call.
namespace tw {

class TickerService;

// Makes svc.reporter and points svc.sendError and svc.afterConsent at it.
void wireReports(TickerService& svc);

}  // namespace tw
