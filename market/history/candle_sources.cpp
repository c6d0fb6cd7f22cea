/*
 * Turns a quote key into a source of past prices, that source's web addresses, and the answers
 * back into candles. candleSourceOf picks the source, candleRequests builds its addresses, and
 * readCandles hands each answer to the matching reader, so the same source has to be passed along
 * all three. The readers keep the order of the answer and put times in Unix milliseconds. Nothing
 * here sends a request; requestsPerRound gives the ceiling that the sender has to respect.
 */
#include "market/history/candle_sources.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "base/local_time.h"
#include "market/index_quotes.h"
#include "market/quote.h"
#include "market/tables.h"
#include "platform/json.h"
#include "platform/posix_compat.h"
#include "platform/url_escape.h"

namespace tw {

namespace {

// Both Upbit spans fit in two answers of this size: 288 five-minute candles are 200 + 88, and 365
// days are 200 + 165. A span of more than 400 candles would need a third request in
// candleRequests.
constexpr int kUpbitCandlesPerAnswer = 200;

// An exchange market's key: "x:" + exchange id + "/" + quote currency + ":" + base.
struct ExchangeMarket {
  std::string_view id, quote, base;
};
// Splits at the first slash and first colon after the prefix: "x:upbit/KRW:BTC" gives id "upbit",
// quote "KRW" and base "BTC". The parts are views into key and last only as long as its text. An
// empty quote or base passes here and is refused in candleRequests.
std::optional<ExchangeMarket> exchangeMarketOf(std::string_view key) {
  if (!key.starts_with(kExchangePrefix)) return std::nullopt;
  std::string_view rest = key.substr(kExchangePrefix.size());
  auto slash = rest.find('/');
  auto colon = rest.find(':');
  // A colon before the slash would make the quote's unsigned length wrap round.
  if (slash == std::string_view::npos || colon == std::string_view::npos || colon < slash) return std::nullopt;
  return ExchangeMarket{rest.substr(0, slash), rest.substr(slash + 1, colon - slash - 1), rest.substr(colon + 1)};
}

}  // namespace

// fromBinance matters for Coin keys only; an exchange key is decided by its own id. A new source
// also needs a case in candleRequests, readCandles and requestsPerRound.
CandleSource candleSourceOf(std::string_view key, bool fromBinance) {
  switch (splitKey(key).kind) {
    case KeyKind::Coin: return fromBinance ? CandleSource::Binance : CandleSource::Coinbase;
    case KeyKind::Index: return CandleSource::Yahoo;
    case KeyKind::Stock: return CandleSource::Broker;
    case KeyKind::Exchange: {
      // The exchanges users choose most that answer candles in a form we read.
      auto m = exchangeMarketOf(key);
      if (m && m->id == "binance") return CandleSource::Binance;
      if (m && m->id == "coinbase") return CandleSource::Coinbase;
      if (m && m->id == "upbit") return CandleSource::Upbit;
      return CandleSource::LiveOnly;
    }
    default: return CandleSource::LiveOnly;
  }
}

namespace {

// Drops the part below a second: 1500 gives "1970-01-01T00:00:01Z". The Z is literal text in the
// format, so the fields must be UTC ones.
std::string isoTime(int64_t ms) {
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  posix::gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Coin symbols are letters and digits; anything else would change the address.
bool plainSymbol(std::string_view s) {
  if (s.empty() || s.size() > 20) return false;
  // isalnum is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the cast.
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::vector<std::string> candleRequests(const Endpoints& endpoints, CandleSource source, std::string_view key,
                                        Span span, int64_t nowMs) {
  // A coin is priced against the dollar (Coinbase) or USDT (Binance); an
  // exchange market names its own pair and may have its own base address.
  std::string_view name = splitKey(key).name, quote;
  std::string coinbaseHost = endpoints.coinbaseRest, binanceHost = endpoints.binanceRest,
              upbitHost = endpoints.upbitRest;
  if (auto m = exchangeMarketOf(key)) {
    // Refusing an empty quote here means that an empty one further down can only come from a key
    // that names no pair.
    if (!plainSymbol(m->quote)) return {};
    name = m->base;
    quote = m->quote;
    coinbaseHost = endpoints.exchange("coinbase", endpoints.coinbaseRest);
    binanceHost = endpoints.exchange("binance", endpoints.binanceRest);
    upbitHost = endpoints.exchange("upbit", endpoints.upbitRest);
  }
  switch (source) {
    case CandleSource::Coinbase: {
      if (!plainSymbol(name)) return {};
      const std::string base = coinbaseHost + "/products/" + std::string(name) + "-" +
                               std::string(quote.empty() ? "USD" : quote) + "/candles?granularity=";
      // 24 hours of 300-second candles are 288, so the day fits in one answer.
      if (span == Span::Day)
        return {base + "300&start=" + isoTime(nowMs - kDayMs) + "&end=" + isoTime(nowMs)};
      // At most 300 candles an answer: the year in two halves.
      const int64_t half = nowMs - 183 * kDayMs;
      return {base + "86400&start=" + isoTime(nowMs - 365 * kDayMs) + "&end=" + isoTime(half),
              base + "86400&start=" + isoTime(half) + "&end=" + isoTime(nowMs)};
    }
    case CandleSource::Binance: {
      if (!plainSymbol(name)) return {};
      const std::string base = binanceHost + "/api/v3/klines?symbol=" + std::string(name) +
                               std::string(quote.empty() ? "USDT" : quote) + "&interval=";
      // 288 five-minute candles make 24 hours. Without a start or end Binance answers with the
      // newest candles, so nowMs is not needed.
      return {span == Span::Day ? base + "5m&limit=288" : base + "1d&limit=365"};
    }
    case CandleSource::Upbit: {
      if (!plainSymbol(name) || quote.empty()) return {};
      // At most 200 candles an answer, newest first before "to": the span in
      // two pages, the second ending where the first's 200 candles began.
      const std::string base = upbitHost + (span == Span::Day ? "/v1/candles/minutes/5" : "/v1/candles/days") +
                               "?market=" + std::string(quote) + "-" + std::string(name) + "&count=";
      const int64_t step = span == Span::Day ? kFiveMinutesMs : kDayMs;
      const int total = span == Span::Day ? static_cast<int>(kDayMs / kFiveMinutesMs) : 365;
      // The first page includes the bucket that holds nowMs, so with trades in every bucket its
      // oldest candle starts 199 steps before that one, not 200. At 12:02 UTC the five-minute
      // bucket is 12:00, and 199 steps (16 h 35 min) lead back to 19:25 the day before, where the
      // second page's 88 candles end.
      const int64_t firstStart = (nowMs / step - (kUpbitCandlesPerAnswer - 1)) * step;
      return {base + std::to_string(kUpbitCandlesPerAnswer) + "&to=" + escapeQueryValue(isoTime(nowMs)),
              base + std::to_string(total - kUpbitCandlesPerAnswer) + "&to=" + escapeQueryValue(isoTime(firstStart))};
    }
    case CandleSource::Yahoo: {
      const IndexInfo* row = findIndex(name);
      // HistoryWorker::round takes an empty list as a sign to mark the key live only.
      if (!row) return {};
      const std::string base = endpoints.yahoo + "/v8/finance/chart/" + chartSegment(row->yahoo);
      return {span == Span::Day ? base + "?range=1d&interval=5m" : base + "?range=1y&interval=1d"};
    }
    case CandleSource::Broker:
    case CandleSource::LiveOnly: return {};
  }
  return {};
}

namespace {

// A number given as a JSON number or as decimal text; NaN otherwise.
double numberOf(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    // The first test refuses text with no number in it, such as "", and the second refuses
    // leftovers: "12.5" is read, "12.5x" gives NaN.
    if (end != s.c_str() && *end == '\0') return d;
  }
  return NAN;
}

}  // namespace

Result<std::vector<Candle>> readCoinbaseCandles(std::string_view body) {
  // With exceptions turned off, broken JSON becomes a discarded value that is not an array, so it
  // ends in the same error as a wrong form. The other readers rely on this too.
  Json doc = Json::parse(body, nullptr, false);
  if (!doc.is_array()) return fail("candles: not a list");
  std::vector<Candle> out;
  out.reserve(doc.size());
  for (const Json& row : doc) {
    if (!row.is_array() || row.size() < 5) continue;
    double t = numberOf(row[0]);
    // Only an unreadable time drops a full row; an unreadable price stays in the candle as NaN.
    if (!std::isfinite(t)) continue;
    Candle c;
    // Coinbase gives seconds, and puts low and high before open and close, so these indexes differ
    // from the Binance reader's.
    c.t = static_cast<int64_t>(t) * 1000;
    c.low = numberOf(row[1]);
    c.high = numberOf(row[2]);
    c.open = numberOf(row[3]);
    c.close = numberOf(row[4]);
    c.volume = row.size() > 5 ? numberOf(row[5]) : 0;
    out.push_back(c);
  }
  return out;
}

Result<std::vector<Candle>> readBinanceKlines(std::string_view body) {
  Json doc = Json::parse(body, nullptr, false);
  if (!doc.is_array()) return fail("klines: not a list");
  std::vector<Candle> out;
  out.reserve(doc.size());
  for (const Json& row : doc) {
    if (!row.is_array() || row.size() < 6) continue;
    double t = numberOf(row[0]);
    if (!std::isfinite(t)) continue;
    Candle c;
    // Already in milliseconds, unlike the Coinbase and Yahoo times.
    c.t = static_cast<int64_t>(t);
    c.open = numberOf(row[1]);
    c.high = numberOf(row[2]);
    c.low = numberOf(row[3]);
    c.close = numberOf(row[4]);
    c.volume = numberOf(row[5]);
    out.push_back(c);
  }
  return out;
}

Result<std::vector<Candle>> readYahooChart(std::string_view body) {
  Json doc = Json::parse(body, nullptr, false);
  if (!doc.is_object()) return fail("chart: not an object");
  // Points into doc, as quote may later, so doc must stay unchanged until the candles are built.
  const Json* result = nullptr;
  if (auto chart = doc.find("chart"); chart != doc.end() && chart->is_object())
    if (auto r = chart->find("result"); r != chart->end() && r->is_array() && !r->empty() && (*r)[0].is_object())
      result = &(*r)[0];
  if (!result) return fail("chart: no result");
  std::vector<Candle> out;
  auto ts = result->find("timestamp");
  if (ts == result->end() || !ts->is_array()) return out;  // a range with no trades yet
  // Without a price block quote stays on this empty array, and column then gives NaN for each
  // field while the timestamps still produce candles.
  static const Json none = Json::array();
  const Json* quote = &none;
  if (auto ind = result->find("indicators"); ind != result->end() && ind->is_object())
    if (auto q = ind->find("quote"); q != ind->end() && q->is_array() && !q->empty() && (*q)[0].is_object())
      quote = &(*q)[0];
  // The columns run parallel to timestamp: entry i of each belongs to the same bucket. A missing
  // or short column, or a null in it, gives NaN.
  auto column = [&](const char* name, size_t i) -> double {
    if (!quote->is_object()) return NAN;
    auto col = quote->find(name);
    if (col == quote->end() || !col->is_array() || i >= col->size()) return NAN;
    return numberOf((*col)[i]);
  };
  for (size_t i = 0; i < ts->size(); ++i) {
    double t = numberOf((*ts)[i]);
    if (!std::isfinite(t)) continue;
    Candle c;
    c.t = static_cast<int64_t>(t) * 1000;
    c.open = column("open", i);
    c.high = column("high", i);
    c.low = column("low", i);
    c.close = column("close", i);
    c.volume = column("volume", i);
    out.push_back(c);
  }
  return out;
}

namespace {

// "2027-01-03T19:25:00" (UTC, no zone) → Unix ms; nullopt for anything else.
std::optional<int64_t> upbitTime(const Json& row) {
  auto it = row.find("candle_date_time_utc");
  if (it == row.end() || !it->is_string()) return std::nullopt;
  const std::string& s = it->get_ref<const std::string&>();
  if (s.size() != 19) return std::nullopt;  // a zone or fraction is not Upbit's form
  // The added Z supplies the zone that RFC 3339 requires and has the text read as UTC.
  auto t = parseRfc3339(s + "Z");
  if (!t) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::milliseconds>(t->time_since_epoch()).count();
}

double fieldNumber(const Json& row, const char* name) {
  auto it = row.find(name);
  return it == row.end() ? NAN : numberOf(*it);
}

}  // namespace

Result<std::vector<Candle>> readUpbitCandles(std::string_view body) {
  Json doc = Json::parse(body, nullptr, false);
  if (!doc.is_array()) return fail("upbit candles: not a list");
  std::vector<Candle> out;
  out.reserve(doc.size());
  for (const Json& row : doc) {
    if (!row.is_object()) continue;
    // The bucket's start; "timestamp" is the time of its last trade.
    auto t = upbitTime(row);
    if (!t) continue;
    Candle c;
    c.t = *t;
    c.open = fieldNumber(row, "opening_price");
    c.high = fieldNumber(row, "high_price");
    c.low = fieldNumber(row, "low_price");
    c.close = fieldNumber(row, "trade_price");
    c.volume = fieldNumber(row, "candle_acc_trade_volume");
    out.push_back(c);
  }
  return out;
}

// source must be the one the request was built for. Six-field Coinbase rows would pass the Binance
// reader without an error, with prices swapped and seconds taken for milliseconds.
Result<std::vector<Candle>> readCandles(CandleSource source, std::string_view body) {
  switch (source) {
    case CandleSource::Coinbase: return readCoinbaseCandles(body);
    case CandleSource::Binance: return readBinanceKlines(body);
    case CandleSource::Upbit: return readUpbitCandles(body);
    case CandleSource::Yahoo: return readYahooChart(body);
    case CandleSource::Broker:
    case CandleSource::LiveOnly: break;
  }
  return fail("no candle interface");
}

// The worker starts a span only if all its requests fit, so a limit must cover the dearest span: 2
// for Coinbase and Upbit. With 6, Coinbase can serve day and year (1 + 2) of two keys in one
// round.
int requestsPerRound(CandleSource source) {
  switch (source) {
    case CandleSource::Coinbase: return 6;  // public limit: 10 a second
    case CandleSource::Binance: return 6;   // klines weigh 2 of 6,000 a minute
    case CandleSource::Upbit: return 4;     // public limit: 10 a second, shared with the ticker poller
    case CandleSource::Yahoo: return 2;     // no published limit: ask gently
    case CandleSource::Broker: return 1;    // one stock's span a round, its pages paced by the broker client
    case CandleSource::LiveOnly: return 0;
  }
  return 0;
}

}  // namespace tw
