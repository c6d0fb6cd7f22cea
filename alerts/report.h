#pragma once
// The record behind the studio's Report: every fired alert and every deck
// change kept in the two logs, and since when they go back.
#include <cstdint>
#include <string>
#include <vector>

#include "alerts/deck_change.h"
#include "alerts/fired.h"
#include "platform/json.h"

namespace tw {

struct ReportData {
  std::vector<Fired> Alerts;        // "alerts.jsonl" in file order, test records left out
  std::vector<DeckChange> Changes;  // "changes.jsonl" in file order
  std::string Since;                // the earlier first time of the two; "" when both are empty
  bool Partial = false;             // a log was longer than the report reads: its oldest records are left out
};

// The newest part of each log the report reads. The studio gets every record
// of it at once: this keeps that answer (and the page's work) bounded, some
// forty thousand alert records, however long the logs grew.
inline constexpr uint64_t kReportTailBytes = 16u << 20;

void to_json(Json& j, const ReportData& r);

// Reads the two logs of the data folder (the newest kReportTailBytes of each);
// lines that are not records are skipped.
ReportData readReport(const std::string& dir, uint64_t tailBytes = kReportTailBytes);

inline constexpr const char* kAlertLog = "alerts.jsonl";
inline constexpr const char* kChangeLog = "changes.jsonl";

}  // namespace tw
