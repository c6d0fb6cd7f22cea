#include "broker/kis_chart.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "base/local_time.h"
#include "broker/stock_poll.h"
#include "platform/json.h"
#include "platform/posix_compat.h"

namespace tw {
namespace {

constexpr const char* kDomesticDailyPath = "/uapi/domestic-stock/v1/quotations/inquire-daily-itemchartprice";
constexpr const char* kDomesticMinutesPath = "/uapi/domestic-stock/v1/quotations/inquire-time-itemchartprice";
constexpr const char* kOverseasDailyPath = "/uapi/overseas-price/v1/quotations/dailyprice";
constexpr const char* kOverseasMinutesPath = "/uapi/overseas-price/v1/quotations/inquire-time-itemchartprice";

constexpr size_t kDailyRowsPerPage = 100;
constexpr size_t kMinuteRowsPerPage = 30;
// Five-minute rows of one overseas answer: ten hours, a whole session.
constexpr int kOverseasMinuteRows = 120;
constexpr int64_t kKstOffsetMs = 9 * 60 * 60 * 1000;  // Korea keeps no summer time
constexpr int64_t kMinuteMs = 60 * 1000;
// The Korean session opens at 09:00 and closes at 15:30.
constexpr std::string_view kKrxOpen = "090000", kKrxClose = "153000";

std::string text(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end()) return "";
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number()) return it->dump();
  return "";
}

bool digits(std::string_view s, size_t n) {
  return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<int64_t> msOf(std::string_view date, std::string_view time, std::string_view zone) {
  if (!digits(date, 8) || !digits(time, 6)) return std::nullopt;
  std::string stamp = std::string(date.substr(0, 4)) + "-" + std::string(date.substr(4, 2)) + "-" +
                      std::string(date.substr(6, 2)) + "T" + std::string(time.substr(0, 2)) + ":" +
                      std::string(time.substr(2, 2)) + ":" + std::string(time.substr(4, 2)) + std::string(zone);
  auto t = parseRfc3339(stamp);
  if (!t) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count();
}

// A trading date's candle sits in that date's UTC day.
std::optional<int64_t> dayOf(std::string_view date) { return msOf(date, "000000", "Z"); }
// A Korean date and time of day.
std::optional<int64_t> kstOf(std::string_view date, std::string_view time) { return msOf(date, time, "+09:00"); }

std::string utcFormat(int64_t ms, const char* format) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  posix::gmtime_r(&secs, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}
std::string kstDate(int64_t ms) { return utcFormat(ms + kKstOffsetMs, "%Y%m%d"); }
std::string kstTime(int64_t ms) { return utcFormat(ms + kKstOffsetMs, "%H%M%S"); }
// The date of the day before a daily candle's (a UTC day).
std::string dayBefore(int64_t dayMs) { return utcFormat(dayMs - kDayMs, "%Y%m%d"); }

const Json& rowsOf(const Json& answer) {
  static const Json none = Json::array();
  auto it = answer.find("output2");
  return it != answer.end() && it->is_array() ? *it : none;
}

Candle candleOf(int64_t t, const Json& row, const char* open, const char* high, const char* low, const char* close,
                const char* volume) {
  return Candle{t,
                kisFloat(text(row, open)),
                kisFloat(text(row, high)),
                kisFloat(text(row, low)),
                kisFloat(text(row, close)),
                kisFloat(text(row, volume))};
}

// One page; a per-second refusal is asked once more after a pace.
Result<void> page(KisClient& kis, const char* path, const char* trId, const std::map<std::string, std::string>& params,
                  Millis pace, const ChartSleep& sleep, Json& answer) {
  auto got = kis.getAnswer(path, trId, params, answer);
  if (!got && perSecondLimit(got.error())) {
    if (!sleep(pace)) return fail("stopped");
    got = kis.getAnswer(path, trId, params, answer);
  }
  return got;
}

Result<std::vector<Candle>> domesticDaily(KisClient& kis, const std::string& code, int64_t nowMs, Millis pace,
                                          const ChartSleep& sleep) {
  const std::string from = kstDate(nowMs - 365 * kDayMs);
  std::string to = kstDate(nowMs);
  std::vector<Candle> all;
  for (int i = 0; i < kChartPagesDaily; ++i) {
    if (i > 0 && !sleep(pace)) return fail("stopped");
    Json answer;
    auto got = page(kis, kDomesticDailyPath, "FHKST03010100",
                    {{"FID_COND_MRKT_DIV_CODE", "J"},
                     {"FID_INPUT_ISCD", code},
                     {"FID_INPUT_DATE_1", from},
                     {"FID_INPUT_DATE_2", to},
                     {"FID_PERIOD_DIV_CODE", "D"},
                     {"FID_ORG_ADJ_PRC", "0"}},
                    pace, sleep, answer);
    if (!got) return fail(got.error());
    auto rows = readKisDomesticDaily(answer);
    all.insert(all.end(), rows.begin(), rows.end());
    if (rows.size() < kDailyRowsPerPage) break;
    const int64_t oldest = std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.t < b.t; })->t;
    const std::string next = dayBefore(oldest);
    if (next < from || next >= to) break;
    to = next;
  }
  return all;
}

Result<std::vector<Candle>> domesticMinutes(KisClient& kis, const std::string& code, int64_t nowMs, Millis pace,
                                            const ChartSleep& sleep) {
  std::string hour = std::min(kstTime(nowMs), std::string(kKrxClose));
  std::vector<Candle> all;
  for (int i = 0; i < kChartPagesMinutes; ++i) {
    if (i > 0 && !sleep(pace)) return fail("stopped");
    Json answer;
    auto got = page(kis, kDomesticMinutesPath, "FHKST03010200",
                    {{"FID_ETC_CLS_CODE", ""},
                     {"FID_COND_MRKT_DIV_CODE", "J"},
                     {"FID_INPUT_ISCD", code},
                     {"FID_INPUT_HOUR_1", hour},
                     {"FID_PW_DATA_INCU_YN", "N"}},
                    pace, sleep, answer);
    if (!got) return fail(got.error());
    auto rows = readKisDomesticMinutes(answer);
    all.insert(all.end(), rows.begin(), rows.end());
    if (rows.size() < kMinuteRowsPerPage) break;
    const int64_t oldest = std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.t < b.t; })->t;
    const std::string next = kstTime(oldest - kMinuteMs);
    if (next < kKrxOpen || next >= hour) break;
    hour = next;
  }
  return aggregateCandles(std::move(all), kFiveMinutesMs);
}

Result<std::vector<Candle>> overseasDaily(KisClient& kis, const StockSym& s, int64_t nowMs, Millis pace,
                                          const ChartSleep& sleep) {
  const int64_t from = nowMs - 365 * kDayMs;
  std::string base;  // "" asks up to today
  std::vector<Candle> all;
  for (int i = 0; i < kChartPagesDaily; ++i) {
    if (i > 0 && !sleep(pace)) return fail("stopped");
    Json answer;
    auto got = page(kis, kOverseasDailyPath, "HHDFS76240000",
                    {{"AUTH", ""}, {"EXCD", kisExchangeCode(s.Ex)}, {"SYMB", s.Sym}, {"GUBN", "0"}, {"BYMD", base},
                     {"MODP", "1"}},
                    pace, sleep, answer);
    if (!got) return fail(got.error());
    auto rows = readKisOverseasDaily(answer);
    all.insert(all.end(), rows.begin(), rows.end());
    if (rows.size() < kDailyRowsPerPage) break;
    const int64_t oldest = std::min_element(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.t < b.t; })->t;
    if (oldest <= from) break;
    base = dayBefore(oldest);
  }
  return all;
}

Result<std::vector<Candle>> overseasMinutes(KisClient& kis, const StockSym& s, Millis pace, const ChartSleep& sleep) {
  Json answer;
  auto got = page(kis, kOverseasMinutesPath, "HHDFS76950200",
                  {{"AUTH", ""},
                   {"EXCD", kisExchangeCode(s.Ex)},
                   {"SYMB", s.Sym},
                   {"NMIN", "5"},
                   {"PINC", "1"},
                   {"NEXT", ""},
                   {"NREC", std::to_string(kOverseasMinuteRows)},
                   {"FILL", ""},
                   {"KEYB", ""}},
                  pace, sleep, answer);
  if (!got) return fail(got.error());
  return aggregateCandles(readKisOverseasMinutes(answer), kFiveMinutesMs);
}

}  // namespace

Millis chartPace(std::string_view env) { return env == "real" ? Millis{250} : Millis{2200}; }

Result<std::vector<Candle>> kisCandles(KisClient& kis, const StockSym& stock, Span span, int64_t nowMs,
                                       const ChartSleep& sleep) {
  const Millis pace = chartPace(kis.key().Env);
  if (stock.Ex == "KRX") {
    // Codes are six digits; anything else would not name a stock.
    if (!digits(stock.Sym, 6)) return fail("not a stock code: " + stock.Sym);
    return span == Span::Year ? domesticDaily(kis, stock.Sym, nowMs, pace, sleep)
                              : domesticMinutes(kis, stock.Sym, nowMs, pace, sleep);
  }
  return span == Span::Year ? overseasDaily(kis, stock, nowMs, pace, sleep) : overseasMinutes(kis, stock, pace, sleep);
}

std::vector<Candle> readKisDomesticDaily(const Json& answer) {
  std::vector<Candle> out;
  for (const Json& row : rowsOf(answer)) {
    if (!row.is_object()) continue;
    auto t = dayOf(text(row, "stck_bsop_date"));
    if (!t) continue;  // the broker pads short answers with empty rows
    out.push_back(candleOf(*t, row, "stck_oprc", "stck_hgpr", "stck_lwpr", "stck_clpr", "acml_vol"));
  }
  return out;
}

std::vector<Candle> readKisDomesticMinutes(const Json& answer) {
  std::vector<Candle> out;
  for (const Json& row : rowsOf(answer)) {
    if (!row.is_object()) continue;
    auto t = kstOf(text(row, "stck_bsop_date"), text(row, "stck_cntg_hour"));
    if (!t) continue;
    out.push_back(candleOf(*t, row, "stck_oprc", "stck_hgpr", "stck_lwpr", "stck_prpr", "cntg_vol"));
  }
  return out;
}

std::vector<Candle> readKisOverseasDaily(const Json& answer) {
  std::vector<Candle> out;
  for (const Json& row : rowsOf(answer)) {
    if (!row.is_object()) continue;
    auto t = dayOf(text(row, "xymd"));
    if (!t) continue;
    out.push_back(candleOf(*t, row, "open", "high", "low", "clos", "tvol"));
  }
  return out;
}

std::vector<Candle> readKisOverseasMinutes(const Json& answer) {
  std::vector<Candle> out;
  for (const Json& row : rowsOf(answer)) {
    if (!row.is_object()) continue;
    // Korean date and time: the exchange's own local time changes with summer time.
    auto t = kstOf(text(row, "kymd"), text(row, "khms"));
    if (!t) continue;
    out.push_back(candleOf(*t, row, "open", "high", "low", "last", "evol"));
  }
  return out;
}

}  // namespace tw
