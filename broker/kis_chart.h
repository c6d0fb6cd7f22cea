#pragma once
// A stock's past prices through the broker's chart inquiries: daily candles
// of the last year and five-minute candles of the last trading hours, for
// Korean stocks and for US stocks.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "broker/kis_client.h"
#include "market/history/candle_sources.h"
#include "market/history/series.h"
#include "market/stock_sym.h"
#include "platform/clock.h"
#include "platform/result.h"

namespace tw {

// Waits between two requests of one fetch; false when stopped meanwhile.
using ChartSleep = std::function<bool(Millis)>;

// The wait between two chart requests: a quarter of a second on a real
// account, 2.2 s on a practice account. The stock poller keeps asking at its
// own pace meanwhile; both together stay under the broker's per-second limits.
Millis chartPace(std::string_view env);

// The most requests one fetch makes: a year of daily rows comes 100 a page,
// a trading day's minutes 30 a page.
inline constexpr int kChartPagesDaily = 4;
inline constexpr int kChartPagesMinutes = 14;

// Span::Year: daily candles (the trading date's UTC day); Span::Day:
// five-minute candles. Paged back from nowMs (Unix ms); a page the broker
// refuses fails the whole fetch.
Result<std::vector<Candle>> kisCandles(KisClient& kis, const StockSym& stock, Span span, int64_t nowMs,
                                       const ChartSleep& sleep);

// Readers of one answer's rows ("output2"), in the order given (newest first).
std::vector<Candle> readKisDomesticDaily(const Json& answer);
std::vector<Candle> readKisDomesticMinutes(const Json& answer);  // one-minute candles
std::vector<Candle> readKisOverseasDaily(const Json& answer);
std::vector<Candle> readKisOverseasMinutes(const Json& answer);  // the minutes asked for

}  // namespace tw
