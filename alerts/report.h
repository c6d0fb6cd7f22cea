#pragma once
// The record behind the studio's Report: every fired alert and every deck
// change kept in the two logs, and since when they go back.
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
};

void to_json(Json& j, const ReportData& r);

// Reads the two logs of the data folder; lines that are not records are skipped.
ReportData readReport(const std::string& dir);

inline constexpr const char* kAlertLog = "alerts.jsonl";
inline constexpr const char* kChangeLog = "changes.jsonl";

}  // namespace tw
