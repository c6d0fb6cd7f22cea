#include "alerts/report.h"

#include <algorithm>

#include "alerts/jsonl.h"
#include "platform/files.h"

namespace tw {

void to_json(Json& j, const ReportData& r) {
  j = Json::object();
  j["alerts"] = Json::array();
  for (const auto& a : r.Alerts) j["alerts"].push_back(a);
  j["changes"] = Json::array();
  for (const auto& c : r.Changes) j["changes"].push_back(c);
  j["since"] = r.Since;
  j["partial"] = r.Partial;
}

ReportData readReport(const std::string& dir, uint64_t tailBytes) {
  ReportData r;
  auto alerts = readLastLines(joinPath(dir, kAlertLog), tailBytes, [&](std::string_view line) {
    auto rec = parseFired(line);
    if (rec && rec->Sym != "TEST") r.Alerts.push_back(std::move(*rec));
  });
  auto changes = readLastLines(joinPath(dir, kChangeLog), tailBytes, [&](std::string_view line) {
    if (auto rec = parseDeckChange(line)) r.Changes.push_back(std::move(*rec));
  });
  r.Partial = (alerts && *alerts) || (changes && *changes);
  if (!r.Alerts.empty() && !r.Changes.empty())
    r.Since = std::min(r.Alerts.front().Time, r.Changes.front().Time);
  else if (!r.Alerts.empty())
    r.Since = r.Alerts.front().Time;
  else if (!r.Changes.empty())
    r.Since = r.Changes.front().Time;
  return r;
}

}  // namespace tw
