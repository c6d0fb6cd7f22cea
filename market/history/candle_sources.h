#pragma once
// Where a quote key's past prices come from, the requests that ask for them
// and the readers of each service's answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/history/series.h"
#include "platform/endpoints.h"
#include "platform/result.h"

namespace tw {

enum class CandleSource {
  Coinbase,  // product candles of COIN-USD
  Binance,   // klines of COINUSDT, for coins that stream from Binance
  Upbit,     // minute and day candles of KRW-COIN, for Upbit's own markets
  Yahoo,     // the chart interface, for indexes
  Broker,    // the connected broker's chart inquiries, for stocks
  LiveOnly,  // no candle interface: the live quotes since start
};

enum class Span { Day, Year };

// The source of key's history. fromBinance: the coin streams from Binance.
// Stocks name the broker, whether one is connected or not.
CandleSource candleSourceOf(std::string_view key, bool fromBinance);

// The addresses that fetch key's candles for span at nowMs (Unix ms); more
// than one when the service caps the candles of one answer. Empty for a key
// its source cannot name (an unknown index, a LiveOnly key) and for the
// broker, whose requests carry the account's key and go through its client.
std::vector<std::string> candleRequests(const Endpoints& endpoints, CandleSource source, std::string_view key,
                                        Span span, int64_t nowMs);

// Readers of the services' answers; an answer not in the service's form is
// an error. Candles come in the order the answer gives them.
// Coinbase: [[time s, low, high, open, close, volume], ...], newest first.
Result<std::vector<Candle>> readCoinbaseCandles(std::string_view body);
// Binance: [[open time ms, "open", "high", "low", "close", "volume", close time, ...], ...].
Result<std::vector<Candle>> readBinanceKlines(std::string_view body);
// Yahoo: {"chart":{"result":[{"timestamp":[s...],"indicators":{"quote":[{"open":[...],...}]}}]}},
// nulls where a bucket had no trade.
Result<std::vector<Candle>> readYahooChart(std::string_view body);
// Upbit: [{"candle_date_time_utc":"2027-01-03T19:25:00","opening_price":...,"high_price":...,
// "low_price":...,"trade_price":...,"candle_acc_trade_volume":...,"timestamp":ms of the last trade}, ...],
// newest first; a bucket without trades has no candle.
Result<std::vector<Candle>> readUpbitCandles(std::string_view body);

Result<std::vector<Candle>> readCandles(CandleSource source, std::string_view body);

// How many requests each source may be sent in one round of the history
// worker (one round every kHistoryRoundMs): well inside each service's
// public limits, which are counted per second or per minute.
int requestsPerRound(CandleSource source);

}  // namespace tw
