// Answers shaped as each exchange's public interface writes them (fields,
// nesting, numbers as text or as numbers), cut down to a few markets. Each
// holds at least one market that must be ignored: halted, delisted, a
// derivative or a test market.
#include "fixtures.h"

#include <cmath>

namespace tw::test {

ex::Ticker tick(double last, double open, double high, double low, double base, double quote, double pct) {
  auto opt = [](double v) { return std::isnan(v) ? std::nullopt : std::optional<double>(v); };
  return ex::Ticker{opt(last), opt(open), opt(high), opt(low), opt(base), opt(quote), opt(pct)};
}

namespace {

constexpr double X = NAN;
// The figures most fixtures carry for their main market.
const ex::Ticker kFull = tick(60000, 50000, 61000, 49000, 100, 5500000, 20);

const char* kBinanceInfo = R"J({"timezone":"UTC","serverTime":1700000000000,"rateLimits":[],"exchangeFilters":[],"symbols":[
{"symbol":"BTCUSDT","status":"TRADING","baseAsset":"BTC","baseAssetPrecision":8,"quoteAsset":"USDT","quotePrecision":8,"quoteAssetPrecision":8,"orderTypes":["LIMIT","MARKET"],"icebergAllowed":true,"ocoAllowed":true,"isSpotTradingAllowed":true,"isMarginTradingAllowed":true,"filters":[{"filterType":"PRICE_FILTER","minPrice":"0.01","maxPrice":"1000000.00","tickSize":"0.01"}],"permissions":[],"permissionSets":[["SPOT","MARGIN"]],"defaultSelfTradePreventionMode":"EXPIRE_MAKER","allowedSelfTradePreventionModes":["EXPIRE_TAKER"]},
{"symbol":"ETHBTC","status":"TRADING","baseAsset":"ETH","baseAssetPrecision":8,"quoteAsset":"BTC","quotePrecision":8,"quoteAssetPrecision":8,"orderTypes":["LIMIT"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":true,"filters":[],"permissions":[],"permissionSets":[["SPOT"]]},
{"symbol":"LUNABUSD","status":"BREAK","baseAsset":"LUNA","baseAssetPrecision":8,"quoteAsset":"BUSD","quotePrecision":8,"quoteAssetPrecision":8,"orderTypes":["LIMIT"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,"filters":[],"permissions":[],"permissionSets":[["SPOT"]]}]})J";
const char* kBinanceBtc = R"J({"symbol":"BTCUSDT","priceChange":"10000.00000000","priceChangePercent":"20.000","weightedAvgPrice":"55000.00000000","prevClosePrice":"50000.00000000","lastPrice":"60000.00000000","lastQty":"0.00100000","bidPrice":"59999.99000000","bidQty":"1.20000000","askPrice":"60000.00000000","askQty":"0.50000000","openPrice":"50000.00000000","highPrice":"61000.00000000","lowPrice":"49000.00000000","volume":"100.00000000","quoteVolume":"5500000.00000000","openTime":1699913600000,"closeTime":1700000000000,"firstId":1,"lastId":100,"count":100})J";
const std::string kBinanceAll = std::string("[") + kBinanceBtc +
    R"J(,{"symbol":"ETHBTC","priceChange":"0.00010000","priceChangePercent":"0.200","weightedAvgPrice":"0.05","prevClosePrice":"0.0499","lastPrice":"0.05000000","lastQty":"1","bidPrice":"0.0499","bidQty":"1","askPrice":"0.0501","askQty":"1","openPrice":"0.04990000","highPrice":"0.05100000","lowPrice":"0.04900000","volume":"3000.00000000","quoteVolume":"150.00000000","openTime":1,"closeTime":2,"firstId":1,"lastId":2,"count":2},
{"symbol":"LUNABUSD","priceChange":"0","priceChangePercent":"0.000","weightedAvgPrice":"0","prevClosePrice":"0","lastPrice":"0.00010000","lastQty":"0","bidPrice":"0","bidQty":"0","askPrice":"0","askQty":"0","openPrice":"0.0001","highPrice":"0.0001","lowPrice":"0.0001","volume":"0","quoteVolume":"0","openTime":1,"closeTime":2,"firstId":-1,"lastId":-1,"count":0}])J";

ExchangeCase binanceCase(const std::string& id) {
  ExchangeCase c;
  c.id = id;
  c.routes = {{"/api/v3/exchangeInfo", "", kBinanceInfo},
              {"/api/v3/ticker/24hr", "symbols=", std::string("[") + kBinanceBtc + "]"},
              {"/api/v3/ticker/24hr", "symbol=", kBinanceBtc},
              {"/api/v3/ticker/24hr", "", kBinanceAll}};
  c.listed = {"BTC/USDT", "ETH/BTC"};
  c.ignored = {"LUNA/BUSD"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.error = {"/api/v3/ticker/24hr", "", R"J({"code":-1003,"msg":"Too much request weight used; current limit is 6000 request weight per 1 MINUTE."})J", 429};
  c.errorText = "RateLimitExceeded: HTTP 429 Too much request weight used";
  return c;
}

ExchangeCase mexcCase() {
  ExchangeCase c;
  c.id = "mexc";
  // RWAUSDT is listed and online but closed to trading through the interface: it still has tickers.
  const char* btc = R"J({"symbol":"BTCUSDT","priceChange":"10000","priceChangePercent":"0.2","prevClosePrice":"50000","lastPrice":"60000","bidPrice":"59990","bidQty":"1.2","askPrice":"60010","askQty":"0.5","openPrice":"50000","highPrice":"61000","lowPrice":"49000","volume":"100","quoteVolume":"5500000","openTime":1699913600000,"closeTime":1700000000000,"count":null})J";
  c.routes = {{"/api/v3/exchangeInfo", "", R"J({"timezone":"CST","serverTime":1700000000000,"rateLimits":[],"exchangeFilters":[],"symbols":[
{"symbol":"BTCUSDT","status":"1","baseAsset":"BTC","baseAssetPrecision":5,"quoteAsset":"USDT","quotePrecision":2,"quoteAssetPrecision":2,"baseCommissionPrecision":5,"quoteCommissionPrecision":2,"orderTypes":["LIMIT","MARKET","LIMIT_MAKER"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,"quoteAmountPrecision":"5","baseSizePrecision":"0","permissions":["SPOT"],"filters":[],"maxQuoteAmount":"2000000","makerCommission":"0","takerCommission":"0.0005","fullName":"Bitcoin"},
{"symbol":"RWAUSDT","status":"1","baseAsset":"RWA","baseAssetPrecision":2,"quoteAsset":"USDT","quotePrecision":6,"quoteAssetPrecision":6,"baseCommissionPrecision":2,"quoteCommissionPrecision":6,"orderTypes":["LIMIT","MARKET","LIMIT_MAKER"],"isSpotTradingAllowed":false,"isMarginTradingAllowed":false,"quoteAmountPrecision":"1","baseSizePrecision":"0","permissions":["SPOT"],"filters":[],"maxQuoteAmount":"2000000","makerCommission":"0","takerCommission":"0.0005","fullName":"Real World Asset"},
{"symbol":"OLDUSDT","status":"2","baseAsset":"OLD","baseAssetPrecision":2,"quoteAsset":"USDT","quotePrecision":4,"quoteAssetPrecision":4,"orderTypes":["LIMIT"],"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,"permissions":["SPOT"],"filters":[],"fullName":"Old"}]})J"},
              {"/api/v3/ticker/24hr", "symbol=", btc},
              {"/api/v3/ticker/24hr", "", std::string("[") + btc + R"J(,{"symbol":"RWAUSDT","priceChange":"0.0003","priceChangePercent":"0.025","prevClosePrice":"0.012","lastPrice":"0.0123","bidPrice":"0.0122","bidQty":"100","askPrice":"0.0124","askQty":"100","openPrice":"0.012","highPrice":"0.013","lowPrice":"0.011","volume":"1000000","quoteVolume":"12300","openTime":1699913600000,"closeTime":1700000000000,"count":null},{"symbol":"OLDUSDT","priceChange":"0","priceChangePercent":"0","prevClosePrice":"1","lastPrice":"1","bidPrice":"1","bidQty":"1","askPrice":"1","askQty":"1","openPrice":"1","highPrice":"1","lowPrice":"1","volume":"0","quoteVolume":"0","openTime":1,"closeTime":2,"count":null}])J"}};
  c.listed = {"BTC/USDT", "RWA/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.sparse = "RWA/USDT";
  c.sparseExpect = tick(0.0123, 0.012, 0.013, 0.011, 1000000, 12300, 2.5);
  c.error = {"/api/v3/ticker/24hr", "", R"J({"code":-1121,"msg":"Invalid symbol."})J", 400};
  c.errorText = "ExchangeError: HTTP 400 Invalid symbol.";
  return c;
}

ExchangeCase okxCase() {
  ExchangeCase c;
  c.id = "okx";
  const char* btc = R"J({"instType":"SPOT","instId":"BTC-USDT","last":"60000","lastSz":"0.1","askPx":"60010","askSz":"1","bidPx":"59990","bidSz":"1","open24h":"50000","high24h":"61000","low24h":"49000","volCcy24h":"5500000","vol24h":"100","ts":"1700000000000","sodUtc0":"52000","sodUtc8":"53000"})J";
  c.routes = {{"/api/v5/public/instruments", "", R"J({"code":"0","msg":"","data":[
{"alias":"","baseCcy":"BTC","category":"1","ctMult":"","ctType":"","ctVal":"","ctValCcy":"","expTime":"","instFamily":"","instId":"BTC-USDT","instType":"SPOT","lever":"10","listTime":"1606468572000","lotSz":"0.00000001","maxIcebergSz":"9999999999","maxLmtSz":"9999999999","minSz":"0.00001","quoteCcy":"USDT","settleCcy":"","state":"live","tickSz":"0.1","uly":""},
{"alias":"","baseCcy":"OLD","category":"1","instId":"OLD-USDT","instType":"SPOT","quoteCcy":"USDT","state":"suspend","tickSz":"0.001","uly":""}]})J"},
              {"/api/v5/market/ticker", "", std::string(R"J({"code":"0","msg":"","data":[)J") + btc + "]}"},
              {"/api/v5/market/tickers", "", std::string(R"J({"code":"0","msg":"","data":[)J") + btc +
                   R"J(,{"instType":"SPOT","instId":"OLD-USDT","last":"1","lastSz":"1","askPx":"","askSz":"0","bidPx":"","bidSz":"0","open24h":"1","high24h":"1","low24h":"1","volCcy24h":"0","vol24h":"0","ts":"1700000000000","sodUtc0":"1","sodUtc8":"1"}]})J"}};
  c.listed = {"BTC/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.error = {"/api/v5/market/tickers", "", R"J({"code":"50011","msg":"Too Many Requests","data":[]})J", 200};
  c.errorText = "ExchangeError: Too Many Requests";
  return c;
}

ExchangeCase bybitCase() {
  ExchangeCase c;
  c.id = "bybit";
  const char* btc = R"J({"symbol":"BTCUSDT","bid1Price":"59990","bid1Size":"1","ask1Price":"60010","ask1Size":"1","lastPrice":"60000","prevPrice24h":"50000","price24hPcnt":"0.2","highPrice24h":"61000","lowPrice24h":"49000","turnover24h":"5500000","volume24h":"100","usdIndexPrice":"60001.5"})J";
  auto wrap = [](const std::string& list) {
    return R"J({"retCode":0,"retMsg":"OK","result":{"category":"spot","list":[)J" + list + R"J(]},"retExtInfo":{},"time":1700000000000})J";
  };
  c.routes = {{"/v5/market/instruments-info", "", wrap(R"J({"symbol":"BTCUSDT","baseCoin":"BTC","quoteCoin":"USDT","innovation":"0","status":"Trading","marginTrading":"both","lotSizeFilter":{"basePrecision":"0.000001","quotePrecision":"0.00000001","minOrderQty":"0.000048","maxOrderQty":"71.73956243","minOrderAmt":"1","maxOrderAmt":"2000000"},"priceFilter":{"tickSize":"0.01"}},{"symbol":"OLDUSDT","baseCoin":"OLD","quoteCoin":"USDT","innovation":"0","status":"Closed","marginTrading":"none","lotSizeFilter":{},"priceFilter":{"tickSize":"0.0001"}})J")},
              {"/v5/market/tickers", "symbol=", wrap(btc)},
              {"/v5/market/tickers", "", wrap(std::string(btc) + R"J(,{"symbol":"OLDUSDT","bid1Price":"","bid1Size":"","ask1Price":"","ask1Size":"","lastPrice":"1","prevPrice24h":"1","price24hPcnt":"0","highPrice24h":"1","lowPrice24h":"1","turnover24h":"0","volume24h":"0"})J")}};
  c.listed = {"BTC/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.error = {"/v5/market/tickers", "", R"J({"retCode":10006,"retMsg":"Too many visits!","result":{},"retExtInfo":{},"time":1700000000000})J", 200};
  c.errorText = "ExchangeError: Too many visits!";
  return c;
}

ExchangeCase bitgetCase() {
  ExchangeCase c;
  c.id = "bitget";
  const char* btc = R"J({"symbol":"BTCUSDT","high24h":"61000","open":"50000","low24h":"49000","lastPr":"60000","quoteVolume":"5500000","baseVolume":"100","usdtVolume":"5500000","bidPr":"59990","askPr":"60010","bidSz":"1","askSz":"1","openUtc":"52000","ts":"1700000000000","changeUtc24h":"0.15385","change24h":"0.2"})J";
  auto wrap = [](const std::string& list) { return R"J({"code":"00000","msg":"success","requestTime":1700000000000,"data":[)J" + list + "]}"; };
  c.routes = {{"/api/v2/spot/public/symbols", "", wrap(R"J({"symbol":"BTCUSDT","baseCoin":"BTC","quoteCoin":"USDT","minTradeAmount":"0","maxTradeAmount":"10000000000","takerFeeRate":"0.002","makerFeeRate":"0.002","pricePrecision":"2","quantityPrecision":"6","quotePrecision":"8","status":"online","minTradeUSDT":"5","buyLimitPriceRatio":"0.05","sellLimitPriceRatio":"0.05","areaSymbol":"no"},{"symbol":"OLDUSDT","baseCoin":"OLD","quoteCoin":"USDT","status":"offline","pricePrecision":"4"})J")},
              {"/api/v2/spot/market/tickers", "symbol=", wrap(btc)},
              {"/api/v2/spot/market/tickers", "", wrap(std::string(btc) + R"J(,{"symbol":"OLDUSDT","high24h":"1","open":"1","low24h":"1","lastPr":"1","quoteVolume":"0","baseVolume":"0","usdtVolume":"0","bidPr":"1","askPr":"1","bidSz":"0","askSz":"0","openUtc":"1","ts":"1","changeUtc24h":"0","change24h":"0"})J")}};
  c.listed = {"BTC/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.error = {"/api/v2/spot/market/tickers", "", R"J({"code":"40034","msg":"Parameter does not exist","requestTime":1700000000000,"data":null})J", 400};
  c.errorText = "ExchangeError: HTTP 400 Parameter does not exist";
  return c;
}

ExchangeCase kucoinCase() {
  ExchangeCase c;
  c.id = "kucoin";
  c.routes = {{"/api/v2/symbols", "", R"J({"code":"200000","data":[
{"symbol":"BTC-USDT","name":"BTC-USDT","baseCurrency":"BTC","quoteCurrency":"USDT","feeCurrency":"USDT","market":"USDS","baseMinSize":"0.00001","quoteMinSize":"0.1","baseMaxSize":"10000000000","quoteMaxSize":"99999999","baseIncrement":"0.00000001","quoteIncrement":"0.000001","priceIncrement":"0.1","priceLimitRate":"0.1","minFunds":"0.1","isMarginEnabled":true,"enableTrading":true,"feeCategory":1,"makerFeeCoefficient":"1.00","takerFeeCoefficient":"1.00","st":false},
{"symbol":"ETH-USDT","name":"ETH-USDT","baseCurrency":"ETH","quoteCurrency":"USDT","feeCurrency":"USDT","market":"USDS","isMarginEnabled":true,"enableTrading":true},
{"symbol":"OLD-USDT","name":"OLD-USDT","baseCurrency":"OLD","quoteCurrency":"USDT","feeCurrency":"USDT","market":"ALTS","isMarginEnabled":false,"enableTrading":false}]})J"},
              {"/api/v1/market/allTickers", "", R"J({"code":"200000","data":{"time":1700000000000,"ticker":[
{"symbol":"BTC-USDT","symbolName":"BTC-USDT","buy":"59990","bestBidSize":"1","sell":"60010","bestAskSize":"1","changeRate":"0.2","changePrice":"10000","high":"61000","low":"49000","vol":"100","volValue":"5500000","last":"60000","averagePrice":"55000","takerFeeRate":"0.001","makerFeeRate":"0.001","takerCoefficient":"1","makerCoefficient":"1"},
{"symbol":"ETH-USDT","symbolName":"ETH-USDT","buy":"2999","bestBidSize":"1","sell":"3001","bestAskSize":"1","changeRate":null,"changePrice":null,"high":null,"low":null,"vol":"0","volValue":"0","last":"3000","averagePrice":null,"takerFeeRate":"0.001","makerFeeRate":"0.001","takerCoefficient":"1","makerCoefficient":"1"},
{"symbol":"OLD-USDT","symbolName":"OLD-USDT","buy":"1","sell":"1","changeRate":"0","changePrice":"0","high":"1","low":"1","vol":"0","volValue":"0","last":"1"}]}})J"},
              {"/api/v1/market/stats", "", R"J({"code":"200000","data":{"time":1700000000000,"symbol":"BTC-USDT","buy":"59990","sell":"60010","changeRate":"0.2","changePrice":"10000","high":"61000","low":"49000","vol":"100","volValue":"5500000","last":"60000","averagePrice":"55000","takerFeeRate":"0.001","makerFeeRate":"0.001","takerCoefficient":"1","makerCoefficient":"1"}})J"}};
  c.listed = {"BTC/USDT", "ETH/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.sparse = "ETH/USDT";
  c.sparseExpect = tick(3000, X, X, X, 0, 0, X);
  c.error = {"/api/v1/market/allTickers", "", R"J({"code":"400100","msg":"Invalid request"})J", 200};
  c.errorText = "ExchangeError: Invalid request";
  return c;
}

ExchangeCase gateCase() {
  ExchangeCase c;
  c.id = "gate";
  const char* btc = R"J({"currency_pair":"BTC_USDT","last":"60000","lowest_ask":"60010","lowest_size":"1","highest_bid":"59990","highest_size":"1","change_percentage":"20","change_utc0":"15.38","change_utc8":"16.2","base_volume":"100","quote_volume":"5500000","high_24h":"61000","low_24h":"49000"})J";
  c.routes = {{"/api/v4/spot/currency_pairs", "", R"J([{"id":"BTC_USDT","base":"BTC","base_name":"Bitcoin","quote":"USDT","quote_name":"Tether","fee":"0.2","min_base_amount":"0.00001","min_quote_amount":"3","max_quote_amount":"5000000","amount_precision":5,"precision":1,"trade_status":"tradable","sell_start":1516378650,"buy_start":1516378650,"delisting_time":0,"type":"normal"},
{"id":"OLD_USDT","base":"OLD","base_name":"Old","quote":"USDT","quote_name":"Tether","fee":"0.2","amount_precision":2,"precision":4,"trade_status":"untradable","sell_start":0,"buy_start":0,"delisting_time":1690000000,"type":"normal"}])J"},
              {"/api/v4/spot/tickers", "currency_pair=", std::string("[") + btc + "]"},
              {"/api/v4/spot/tickers", "", std::string("[") + btc + R"J(,{"currency_pair":"OLD_USDT","last":"1","lowest_ask":"","highest_bid":"","change_percentage":"0","base_volume":"0","quote_volume":"0","high_24h":"1","low_24h":"1"}])J"}};
  c.listed = {"BTC/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = tick(60000, X, 61000, 49000, 100, 5500000, 20);
  c.error = {"/api/v4/spot/tickers", "", R"J({"label":"INVALID_CURRENCY_PAIR","message":"Invalid currency pair BTC_XYZ"})J", 400};
  c.errorText = "ExchangeError: HTTP 400 Invalid currency pair";
  return c;
}

ExchangeCase htxCase() {
  ExchangeCase c;
  c.id = "htx";
  c.routes = {{"/v1/common/symbols", "", R"J({"status":"ok","data":[{"base-currency":"btc","quote-currency":"usdt","price-precision":2,"amount-precision":6,"symbol-partition":"main","symbol":"btcusdt","state":"online","value-precision":8,"min-order-amt":0.0001,"max-order-amt":1000,"min-order-value":5,"leverage-ratio":5,"api-trading":"enabled"},
{"base-currency":"old","quote-currency":"usdt","price-precision":4,"amount-precision":2,"symbol-partition":"innovation","symbol":"oldusdt","state":"offline","value-precision":8,"api-trading":"disabled"}]})J"},
              {"/market/tickers", "", R"J({"status":"ok","ts":1700000000000,"data":[{"symbol":"btcusdt","open":50000,"high":61000,"low":49000,"close":60000,"amount":100,"vol":5500000,"count":1000,"bid":59990,"bidSize":1.2,"ask":60010,"askSize":0.5},{"symbol":"oldusdt","open":1,"high":1,"low":1,"close":1,"amount":0,"vol":0,"count":0,"bid":1,"bidSize":0,"ask":1,"askSize":0}]})J"},
              {"/market/detail/merged", "", R"J({"ch":"market.btcusdt.detail.merged","status":"ok","ts":1700000000000,"tick":{"id":311869842644,"version":311869842644,"open":50000,"close":60000,"low":49000,"high":61000,"amount":100,"vol":5500000,"count":1000,"bid":[59990,1.2],"ask":[60010,0.5]}})J"}};
  c.listed = {"BTC/USDT"};
  c.ignored = {"OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = kFull;
  c.error = {"/market/tickers", "", R"J({"status":"error","err-code":"invalid-parameter","err-msg":"invalid symbol","data":null})J", 200};
  c.errorText = "ExchangeError: invalid symbol";
  return c;
}

ExchangeCase cryptocomCase() {
  ExchangeCase c;
  c.id = "cryptocom";
  const char* btc = R"J({"i":"BTC_USDT","h":"61000","l":"49000","a":"60000","v":"100","vv":"5500000","c":"0.2","b":"59990","k":"60010","oi":"0","t":1700000000000})J";
  auto wrap = [](const std::string& method, const std::string& list) {
    return R"J({"id":-1,"method":")J" + method + R"J(","code":0,"result":{"data":[)J" + list + "]}}";
  };
  c.routes = {{"/exchange/v1/public/get-instruments", "", wrap("public/get-instruments", R"J({"symbol":"BTC_USDT","inst_type":"CCY_PAIR","display_name":"BTC/USDT","base_ccy":"BTC","quote_ccy":"USDT","quote_decimals":2,"quantity_decimals":5,"price_tick_size":"0.01","qty_tick_size":"0.00001","max_leverage":"50","tradable":true,"expiry_timestamp_ms":0,"beta_product":false,"margin_buy_enabled":true,"margin_sell_enabled":true},
{"symbol":"ETH_USDT","inst_type":"CCY_PAIR","display_name":"ETH/USDT","base_ccy":"ETH","quote_ccy":"USDT","tradable":true},
{"symbol":"BTCUSD-PERP","inst_type":"PERPETUAL_SWAP","display_name":"BTCUSD Perpetual","base_ccy":"BTC","quote_ccy":"USD","tradable":true,"underlying_symbol":"BTCUSD-INDEX"},
{"symbol":"OLD_USDT","inst_type":"CCY_PAIR","display_name":"OLD/USDT","base_ccy":"OLD","quote_ccy":"USDT","tradable":false})J")},
              {"/exchange/v1/public/get-tickers", "instrument_name=", wrap("public/get-tickers", btc)},
              {"/exchange/v1/public/get-tickers", "", wrap("public/get-tickers", std::string(btc) + R"J(,{"i":"ETH_USDT","h":null,"l":null,"a":"3000","v":"0","vv":"0","c":null,"b":"2999","k":"3001","oi":"0","t":1700000000000},{"i":"BTCUSD-PERP","h":"61000","l":"49000","a":"60005","v":"100","vv":"5500000","c":"0.2","b":"60000","k":"60010","oi":"1000","t":1700000000000})J")}};
  c.listed = {"BTC/USDT", "ETH/USDT"};
  c.ignored = {"BTC/USD", "OLD/USDT"};
  c.symbol = "BTC/USDT";
  c.expect = tick(60000, X, 61000, 49000, 100, X, 20);  // vv is in US dollars, not USDT
  c.sparse = "ETH/USDT";
  c.sparseExpect = tick(3000, X, X, X, 0, X, X);
  c.error = {"/exchange/v1/public/get-tickers", "", R"J({"id":-1,"method":"public/get-tickers","code":40004,"message":"Invalid instrument_name"})J", 200};
  c.errorText = "ExchangeError: Invalid instrument_name";
  return c;
}

ExchangeCase bitfinexCase() {
  ExchangeCase c;
  c.id = "bitfinex";
  c.routes = {{"/v2/conf/pub:list:pair:exchange", "", R"J([["BTCUST","ETHBTC","DUSK:USD","TESTBTC:TESTUSD"]])J"},
              {"/v2/tickers", "", R"J([["tBTCUST",59990,1.5,60010,2,10000,0.2,60000,100,61000,49000],["fUSD",0.0002,0.0001,30,1000,0.00019,2,500,0.00001,0.05,0.0002,100000,0.00025,0.0001,null,null,2000000],["tETHBTC",0.0499,10,0.0501,12,0.0001,0.002,0.05,3000,0.051,0.049],["tTESTBTC:TESTUSD",60000,1,60010,1,0,0,60000,1,60000,60000]])J"},
              {"/v2/ticker/tBTCUST", "", R"J([59990,1.5,60010,2,10000,0.2,60000,100,61000,49000])J"}};
  c.listed = {"BTC/USDT", "ETH/BTC", "DUSK/USD"};
  c.ignored = {"TESTBTC/TESTUSD", "BTC/UST"};
  c.symbol = "BTC/USDT";
  c.expect = tick(60000, 50000, 61000, 49000, 100, X, 20);
  c.error = {"/v2/tickers", "", R"J(["error",10020,"symbol: invalid"])J", 500};
  c.errorText = "ExchangeNotAvailable: HTTP 500 symbol: invalid";
  return c;
}

ExchangeCase coinbaseCase() {
  ExchangeCase c;
  c.id = "coinbase";
  c.routes = {{"/products", "", R"J([{"id":"BTC-USD","base_currency":"BTC","quote_currency":"USD","quote_increment":"0.01","base_increment":"0.00000001","display_name":"BTC-USD","min_market_funds":"1","margin_enabled":false,"post_only":false,"limit_only":false,"cancel_only":false,"status":"online","status_message":"","trading_disabled":false,"fx_stablecoin":false,"max_slippage_percentage":"0.02000000","auction_mode":false,"high_bid_limit_percentage":""},
{"id":"OLD-USD","base_currency":"OLD","quote_currency":"USD","quote_increment":"0.0001","base_increment":"0.1","display_name":"OLD-USD","min_market_funds":"1","margin_enabled":false,"post_only":false,"limit_only":false,"cancel_only":false,"status":"delisted","status_message":"","trading_disabled":true,"fx_stablecoin":false,"max_slippage_percentage":"0.03000000","auction_mode":false,"high_bid_limit_percentage":""}])J"},
              {"/products/stats", "", R"J({"BTC-USD":{"stats_30day":{"volume":"3000"},"stats_24hour":{"open":"50000","high":"61000","low":"49000","last":"60000","volume":"100"}},"OLD-USD":{"stats_30day":{"volume":"0"},"stats_24hour":{"open":"1","high":"1","low":"1","last":"1","volume":"0"}}})J"},
              {"/products/BTC-USD/stats", "", R"J({"open":"50000","high":"61000","low":"49000","last":"60000","volume":"100","volume_30day":"3000"})J"}};
  c.listed = {"BTC/USD"};
  c.ignored = {"OLD/USD"};
  c.symbol = "BTC/USD";
  c.expect = tick(60000, 50000, 61000, 49000, 100, X, 20);
  c.error = {"/products/stats", "", R"J({"message":"Internal server error"})J", 503};
  c.errorText = "ExchangeNotAvailable: HTTP 503 Internal server error";
  return c;
}

ExchangeCase krakenCase() {
  ExchangeCase c;
  c.id = "kraken";
  const char* btc = R"J("XXBTZUSD":{"a":["60010.00000","1","1.000"],"b":["59990.00000","2","2.000"],"c":["60000.00000","0.01000000"],"v":["40.00000000","100.00000000"],"p":["58000.00000","55000.00000"],"t":[1000,5000],"l":["55000.00000","49000.00000"],"h":["60500.00000","61000.00000"],"o":"50000.00000"})J";
  c.routes = {{"/0/public/AssetPairs", "", R"J({"error":[],"result":{"XXBTZUSD":{"altname":"XBTUSD","wsname":"XBT/USD","aclass_base":"currency","base":"XXBT","aclass_quote":"currency","quote":"ZUSD","lot":"unit","cost_decimals":5,"pair_decimals":1,"lot_decimals":8,"lot_multiplier":1,"leverage_buy":[2,3],"leverage_sell":[2,3],"fees":[[0,0.4]],"fees_maker":[[0,0.25]],"fee_volume_currency":"ZUSD","margin_call":80,"margin_stop":40,"ordermin":"0.0001","costmin":"0.5","tick_size":"0.1","status":"online"},
"XBTUSD.d":{"altname":"XBTUSD.d","aclass_base":"currency","base":"XXBT","aclass_quote":"currency","quote":"ZUSD","lot":"unit","pair_decimals":1,"lot_decimals":8},
"XDGUSD":{"altname":"XDGUSD","wsname":"XDG/USD","aclass_base":"currency","base":"XXDG","aclass_quote":"currency","quote":"ZUSD","lot":"unit","pair_decimals":7,"lot_decimals":8,"status":"online"},
"LUNAUSD":{"altname":"LUNAUSD","wsname":"LUNA/USD","aclass_base":"currency","base":"LUNA","aclass_quote":"currency","quote":"ZUSD","lot":"unit","status":"delisted"}}})J"},
              {"/0/public/Ticker", "", std::string(R"J({"error":[],"result":{)J") + btc +
                   R"J(,"XDGUSD":{"a":["0.10","1","1"],"b":["0.09","1","1"],"c":["0.095","10"],"v":["1000","5000"],"p":["0.094","0.093"],"t":[10,50],"l":["0.09","0.088"],"h":["0.10","0.11"],"o":"0.092"}}})J"}};
  c.listed = {"BTC/USD", "DOGE/USD"};
  c.ignored = {"XBT/USD", "XDG/USD", "LUNA/USD"};
  c.symbol = "BTC/USD";
  c.expect = tick(60000, 50000, 61000, 49000, 100, 5500000, 20);  // the change since today's open "o"
  c.error = {"/0/public/Ticker", "", R"J({"error":["EGeneral:Too many requests"]})J", 200};
  c.errorText = "ExchangeError: EGeneral:Too many requests";
  return c;
}

ExchangeCase geminiCase() {
  ExchangeCase c;
  c.id = "gemini";
  c.routes = {{"/v1/symbols", "", R"J(["btcusd","ethbtc","dogeusd","btcgusdperp","solusdt","paxgusd"])J"},
              {"/v1/pricefeed", "", R"J([{"pair":"BTCUSD","price":"60000","percentChange24h":"0.2000"},{"pair":"ETHBTC","price":"0.05","percentChange24h":"-0.0100"},{"pair":"BTCGUSDPERP","price":"60010","percentChange24h":"0.2001"},{"pair":"SOLUSDT","price":"150","percentChange24h":"0.0000"},{"pair":"PAXGUSD","price":"2650.5","percentChange24h":"0.0040"}])J"},
              {"/v2/ticker/btcusd", "", R"J({"symbol":"BTCUSD","open":"50000","high":"61000","low":"49000","close":"60000","changes":["59000","58500","58000"],"bid":"59990","ask":"60010"})J"}};
  c.listed = {"BTC/USD", "ETH/BTC", "DOGE/USD", "SOL/USDT", "PAXG/USD"};
  c.ignored = {"BTCGUSD/PERP", "BTC/GUSDPERP", "BTCG/USDPERP", "PAX/GUSD"};
  c.symbol = "BTC/USD";
  c.expect = tick(60000, X, X, X, X, X, 20);
  c.error = {"/v1/pricefeed", "", R"J({"result":"error","reason":"RateLimited","message":"Requests were made too frequently."})J", 429};
  c.errorText = "RateLimitExceeded: HTTP 429 Requests were made too frequently.";
  return c;
}

ExchangeCase mercadoCase() {
  ExchangeCase c;
  c.id = "mercado";
  c.routes = {{"/api/v4/symbols", "", R"J({"symbol":["BTC-BRL","ETH-BRL","OLD-BRL"],"description":["Bitcoin","Ethereum","Old"],"currency":["BRL","BRL","BRL"],"base-currency":["BTC","ETH","OLD"],"exchange-listed":[true,true,true],"exchange-traded":[true,true,false],"minmovement":["1","1","1"],"pricescale":[100000000,100000000,100000000],"type":["CRYPTO","CRYPTO","CRYPTO"],"timezone":["America/Sao_Paulo","America/Sao_Paulo","America/Sao_Paulo"],"session-regular":["24x7","24x7","24x7"],"withdrawal-fee":["0.0004","0.01","0"],"withdraw-minimum":["0.001","0.01","0"],"deposit-minimum":["0.0001","0.001","0"]})J"},
              {"/api/v4/tickers", "", R"J([{"pair":"BTC-BRL","high":"61000.00000000","low":"49000.00000000","vol":"100.00000000","last":"60000.00000000","buy":"59990.00000000","sell":"60010.00000000","open":"50000.00000000","date":1700000000},{"pair":"ETH-BRL","high":"3100","low":"2900","vol":"50","last":"3000","buy":"2999","sell":"3001","open":"3000","date":1700000000}])J"}};
  c.listed = {"BTC/BRL", "ETH/BRL"};
  c.ignored = {"OLD/BRL"};
  c.symbol = "BTC/BRL";
  c.expect = tick(60000, 50000, 61000, 49000, 100, X, 20);
  c.error = {"/api/v4/tickers", "", R"J({"code":"API|INVALID_PARAMETER","message":"Invalid symbols"})J", 400};
  c.errorText = "ExchangeError: HTTP 400 Invalid symbols";
  return c;
}

ExchangeCase bitstampCase() {
  ExchangeCase c;
  c.id = "bitstamp";
  const char* btc = R"J({"timestamp":"1700000000","open":"52000","high":"61000","low":"49000","last":"60000","volume":"100","vwap":"55000","bid":"59990","ask":"60010","side":"0","open_24":"50000","percent_change_24":"20.00")J";
  c.routes = {{"/api/v2/markets/", "", R"J([{"name":"BTC/USD","market_symbol":"btcusd","base_currency":"BTC","base_decimals":8,"counter_currency":"USD","counter_decimals":0,"minimum_order_value":"10","trading":"Enabled","instant_order_counter_decimals":2,"instant_and_market_orders":"Enabled","description":"Bitcoin / U.S. dollar","market_type":"SPOT"},
{"name":"BTC/USD-PERP","market_symbol":"btcusd-perp","base_currency":"BTC","base_decimals":8,"counter_currency":"USD","counter_decimals":0,"minimum_order_value":"10","trading":"Enabled","instant_order_counter_decimals":2,"instant_and_market_orders":"Enabled","description":"Bitcoin / U.S. dollar perpetual","market_type":"PERPETUAL"},
{"name":"OLD/USD","market_symbol":"oldusd","base_currency":"OLD","base_decimals":8,"counter_currency":"USD","counter_decimals":5,"minimum_order_value":"10","trading":"Disabled","instant_order_counter_decimals":5,"instant_and_market_orders":"Disabled","description":"Old / U.S. dollar","market_type":"SPOT"}])J"},
              {"/api/v2/ticker/", "", std::string("[") + btc + R"J(,"pair":"BTC/USD","market_type":"SPOT"},{"timestamp":"1700000000","open":"60000","high":"61000","low":"49000","last":"60005","volume":"10","vwap":"55000","bid":"60000","ask":"60010","side":"1","open_24":"50000","percent_change_24":"20.01","pair":"BTC/USD-PERP","market_type":"PERPETUAL"}])J"},
              {"/api/v2/ticker/btcusd/", "", std::string(btc) + "}"}};
  c.listed = {"BTC/USD"};
  c.ignored = {"OLD/USD", "BTC/USD-PERP"};
  c.symbol = "BTC/USD";
  c.expect = kFull;
  c.error = {"/api/v2/ticker/", "", R"J({"status":"error","reason":"Rate limit exceeded","code":"API0004"})J", 429};
  c.errorText = "RateLimitExceeded: HTTP 429 Rate limit exceeded";
  return c;
}

ExchangeCase bitvavoCase() {
  ExchangeCase c;
  c.id = "bitvavo";
  const char* btc = R"J({"market":"BTC-EUR","startTimestamp":1699913600000,"timestamp":1700000000000,"open":"50000","openTimestamp":1699913600100,"high":"61000","low":"49000","last":"60000","closeTimestamp":1699999999000,"bid":"59990","bidSize":"1.2","ask":"60010","askSize":"0.5","volume":"100","volumeQuote":"5500000"})J";
  c.routes = {{"/v2/markets", "", R"J([{"market":"BTC-EUR","status":"trading","base":"BTC","quote":"EUR","pricePrecision":5,"minOrderInBaseAsset":"0.0001","minOrderInQuoteAsset":"5","maxOrderInBaseAsset":"1000000000","maxOrderInQuoteAsset":"1000000000","orderTypes":["market","limit"]},
{"market":"ETH-EUR","status":"trading","base":"ETH","quote":"EUR","pricePrecision":5,"orderTypes":["market","limit"]},
{"market":"OLD-EUR","status":"halted","base":"OLD","quote":"EUR","pricePrecision":5,"orderTypes":["market","limit"]}])J"},
              {"/v2/ticker/24h", "market=", btc},
              {"/v2/ticker/24h", "", std::string("[") + btc + R"J(,{"market":"ETH-EUR","startTimestamp":1699913600000,"timestamp":1700000000000,"open":null,"openTimestamp":null,"high":null,"low":null,"last":"3000","closeTimestamp":null,"bid":"2999","bidSize":"1","ask":"3001","askSize":"1","volume":"0","volumeQuote":"0"},{"market":"OLD-EUR","open":"1","high":"1","low":"1","last":"1","volume":"0","volumeQuote":"0"}])J"}};
  c.listed = {"BTC/EUR", "ETH/EUR"};
  c.ignored = {"OLD/EUR"};
  c.symbol = "BTC/EUR";
  c.expect = kFull;
  c.sparse = "ETH/EUR";
  c.sparseExpect = tick(3000, X, X, X, 0, 0, X);
  c.error = {"/v2/ticker/24h", "", R"J({"errorCode":110,"error":"Invalid endpoint. Please check url and HTTP method."})J", 404};
  c.errorText = "ExchangeError: HTTP 404 Invalid endpoint.";
  return c;
}

ExchangeCase upbitLikeCase(const std::string& id) {
  ExchangeCase c;
  c.id = id;
  c.routes = {{"/v1/market/all", "", R"J([{"market":"KRW-BTC","korean_name":"비트코인","english_name":"Bitcoin"},{"market":"BTC-ETH","korean_name":"이더리움","english_name":"Ethereum"},{"market":"USDT-BTC","korean_name":"비트코인","english_name":"Bitcoin"}])J"},
              {"/v1/ticker", "", R"J([{"market":"KRW-BTC","trade_date":"20231114","trade_time":"222000","trade_date_kst":"20231115","trade_time_kst":"072000","trade_timestamp":1700000000000,"opening_price":50000,"high_price":61000,"low_price":49000,"trade_price":60000,"prev_closing_price":50000,"change":"RISE","change_price":10000,"change_rate":0.2,"signed_change_price":10000,"signed_change_rate":0.2,"trade_volume":0.01,"acc_trade_price":1000000,"acc_trade_price_24h":5500000,"acc_trade_volume":20,"acc_trade_volume_24h":100,"highest_52_week_price":70000,"highest_52_week_date":"2023-04-14","lowest_52_week_price":20000,"lowest_52_week_date":"2022-12-30","timestamp":1700000000000},
{"market":"BTC-ETH","trade_date":"20231114","trade_time":"222000","trade_timestamp":1700000000000,"opening_price":0.051,"high_price":0.052,"low_price":0.049,"trade_price":0.05,"prev_closing_price":0.051,"change":"FALL","change_price":0.001,"change_rate":0.0196,"signed_change_price":-0.001,"signed_change_rate":-0.0196,"trade_volume":1,"acc_trade_price":10,"acc_trade_price_24h":20,"acc_trade_volume":200,"acc_trade_volume_24h":400,"timestamp":1700000000000}])J"}};
  c.listed = {"BTC/KRW", "ETH/BTC", "BTC/USDT"};
  c.ignored = {"KRW/BTC", "BTC/ETH"};
  c.symbol = "BTC/KRW";
  c.expect = kFull;
  c.error = {"/v1/ticker", "", R"J({"error":{"name":"404","message":"Code not found"}})J", 404};
  c.errorText = "ExchangeError: HTTP 404 Code not found";
  return c;
}

ExchangeCase coinoneCase() {
  ExchangeCase c;
  c.id = "coinone";
  const char* btc = R"J({"quote_currency":"KRW","target_currency":"BTC","timestamp":1700000000000,"high":"61000","low":"49000","first":"50000","last":"60000","quote_volume":"5500000","target_volume":"100","best_asks":[{"price":"60010","qty":"0.5"}],"best_bids":[{"price":"59990","qty":"1.2"}],"id":"1700000000000001"})J";
  auto wrap = [](const std::string& list) {
    return R"J({"result":"success","error_code":"0","server_time":1700000000000,"tickers":[)J" + list + "]}";
  };
  c.routes = {{"/public/v2/ticker_new/KRW/BTC", "", wrap(btc)},
              {"/public/v2/ticker_new/KRW", "", wrap(std::string(btc) + R"J(,{"quote_currency":"KRW","target_currency":"ETH","timestamp":1700000000000,"high":"3100000","low":"2900000","first":"3000000","last":"3000000","quote_volume":"100000000","target_volume":"33","best_asks":[],"best_bids":[],"id":"1700000000000002"})J")}};
  c.listed = {"BTC/KRW", "ETH/KRW"};
  c.ignored = {"KRW/BTC"};
  c.symbol = "BTC/KRW";
  c.expect = kFull;
  c.error = {"/public/v2/ticker_new/KRW", "", R"J({"result":"error","error_code":"107","error_msg":"Parameter value is wrong"})J", 200};
  c.errorText = "ExchangeError: error code 107";
  return c;
}

ExchangeCase bitflyerCase() {
  ExchangeCase c;
  c.id = "bitflyer";
  c.routes = {{"/v1/getmarkets", "", R"J([{"product_code":"BTC_JPY","market_type":"Spot"},{"product_code":"ETH_BTC","market_type":"Spot"},{"product_code":"FX_BTC_JPY","market_type":"FX"},{"product_code":"BTCJPY27DEC2024","alias":"BTCJPY_MAT3M","market_type":"Futures"}])J"},
              {"/v1/getticker", "product_code=BTC_JPY", R"J({"product_code":"BTC_JPY","state":"RUNNING","timestamp":"2023-11-14T22:13:20.123","tick_id":123456,"best_bid":59990,"best_ask":60010,"best_bid_size":1.2,"best_ask_size":0.5,"total_bid_depth":1000,"total_ask_depth":1100,"market_bid_size":0,"market_ask_size":0,"ltp":60000,"volume":250,"volume_by_product":100})J"},
              {"/v1/getticker", "product_code=ETH_BTC", R"J({"product_code":"ETH_BTC","state":"RUNNING","timestamp":"2023-11-14T22:13:20.123","tick_id":2,"best_bid":0.0499,"best_ask":0.0501,"best_bid_size":1,"best_ask_size":1,"total_bid_depth":10,"total_ask_depth":10,"market_bid_size":0,"market_ask_size":0,"ltp":0.05,"volume":30,"volume_by_product":30})J"}};
  c.listed = {"BTC/JPY", "ETH/BTC"};
  c.ignored = {"FX/BTC_JPY", "BTCJPY27DEC2024"};
  c.symbol = "BTC/JPY";
  c.expect = tick(60000, X, X, X, 100, X, X);
  c.listServed = false;
  c.error = {"/v1/getticker", "", R"J({"status":-156,"error_message":"Market not found","data":null})J", 400};
  c.errorText = "ExchangeError: HTTP 400 Market not found";
  return c;
}

ExchangeCase coincheckCase() {
  ExchangeCase c;
  c.id = "coincheck";
  c.routes = {{"/api/exchange_status", "", R"J({"exchange_status":[{"pair":"btc_jpy","status":"available","timestamp":1700000000,"availability":{"order":true,"market_order":true,"cancel":true}},{"pair":"etc_jpy","status":"stop","timestamp":1700000000,"availability":{"order":false,"market_order":false,"cancel":true}}]})J"},
              {"/api/ticker", "pair=btc_jpy", R"J({"last":60000.0,"bid":59990.0,"ask":60010.0,"high":61000.0,"low":49000.0,"volume":100.0,"timestamp":1700000000})J"}};
  c.listed = {"BTC/JPY"};
  c.ignored = {"ETC/JPY"};
  c.symbol = "BTC/JPY";
  c.expect = tick(60000, X, 61000, 49000, 100, X, X);
  c.listServed = false;
  c.error = {"/api/ticker", "", R"J({"success":false,"error":"invalid pair"})J", 400};
  c.errorText = "ExchangeError: HTTP 400 invalid pair";
  return c;
}

ExchangeCase bitbankCase() {
  ExchangeCase c;
  c.id = "bitbank";
  c.routes = {{"/tickers", "", R"J({"success":1,"data":[{"pair":"btc_jpy","sell":"60010","buy":"59990","open":"50000","high":"61000","low":"49000","last":"60000","vol":"100","timestamp":1700000000000},{"pair":"eth_jpy","sell":"301","buy":"299","open":"300","high":"310","low":"290","last":"300","vol":"50","timestamp":1700000000000}]})J"},
              {"/btc_jpy/ticker", "", R"J({"success":1,"data":{"sell":"60010","buy":"59990","high":"61000","low":"49000","open":"50000","last":"60000","vol":"100","timestamp":1700000000000}})J"}};
  c.listed = {"BTC/JPY", "ETH/JPY"};
  c.ignored = {"JPY/BTC"};
  c.symbol = "BTC/JPY";
  c.expect = tick(60000, 50000, 61000, 49000, 100, X, 20);
  c.error = {"/tickers", "", R"J({"success":0,"data":{"code":10000}})J", 200};
  c.errorText = "ExchangeError: error code 10000";
  return c;
}

ExchangeCase indodaxCase() {
  ExchangeCase c;
  c.id = "indodax";
  c.routes = {{"/api/pairs", "", R"J([{"id":"btcidr","symbol":"BTCIDR","base_currency":"idr","traded_currency":"btc","traded_currency_unit":"BTC","description":"BTC/IDR","ticker_id":"btc_idr","volume_precision":0,"price_precision":1000,"price_round":8,"pricescale":1000,"trade_min_base_currency":50000,"trade_min_traded_currency":0.0001,"has_memo":false,"memo_name":false,"url_logo":"https://example.invalid/btc.svg","url_logo_png":"https://example.invalid/btc.png"},
{"id":"tenidr","symbol":"TENIDR","base_currency":"idr","traded_currency":"ten","traded_currency_unit":"TEN","description":"TEN/IDR","ticker_id":"ten_idr","volume_precision":0,"price_precision":1,"price_round":8,"pricescale":1,"trade_min_base_currency":50000,"trade_min_traded_currency":1,"has_memo":false,"memo_name":false}])J"},
              {"/api/summaries", "", R"J({"tickers":{"btc_idr":{"high":"61000","low":"49000","vol_btc":"100","vol_idr":"5500000","last":"60000","buy":"59990","sell":"60010","server_time":1700000000,"name":"Bitcoin"},"ten_idr":{"high":"523","low":"505","vol_ten":"153588.5","vol_idr":"78884203","last":"511","buy":"511","sell":"512","server_time":1700000000,"name":"Tokenomy"},"old_idr":{"high":"1","low":"1","vol_old":"0","vol_idr":"0","last":"1","buy":"1","sell":"1","server_time":1700000000,"name":"Old"}},"prices_24h":{"btcidr":"50000","oldidr":"1"},"prices_7d":{"btcidr":"40000","tenidr":"517"}})J"},
              {"/api/ticker/btcidr", "", R"J({"ticker":{"high":"61000","low":"49000","vol_btc":"100","vol_idr":"5500000","last":"60000","buy":"59990","sell":"60010","server_time":1700000000}})J"}};
  c.listed = {"BTC/IDR", "TEN/IDR"};
  c.ignored = {"OLD/IDR", "IDR/BTC"};
  c.symbol = "BTC/IDR";
  c.expect = kFull;
  c.sparse = "TEN/IDR";
  c.sparseExpect = tick(511, X, 523, 505, 153588.5, 78884203, X);
  c.error = {"/api/summaries", "", R"J({"error":"too_many_requests","error_description":"Too many requests"})J", 200};
  c.errorText = "ExchangeError: too_many_requests";
  return c;
}

ExchangeCase btcturkCase() {
  ExchangeCase c;
  c.id = "btcturk";
  const char* btc = R"J({"pair":"BTCTRY","pairNormalized":"BTC_TRY","timestamp":1700000000000,"last":60000,"high":61000,"low":49000,"bid":59990,"ask":60010,"open":50000,"volume":100,"average":55000,"daily":10000,"dailyPercent":20,"denominatorSymbol":"TRY","numeratorSymbol":"BTC","order":1000})J";
  auto wrap = [](const std::string& list) { return R"J({"data":[)J" + list + R"J(],"success":true,"message":null,"code":0})J"; };
  c.routes = {{"/api/v2/server/exchangeinfo", "", R"J({"data":{"timeZone":"UTC","serverTime":1700000000000,"symbols":[{"id":1,"name":"BTCTRY","nameNormalized":"BTC_TRY","status":"TRADING","numerator":"BTC","denominator":"TRY","numeratorScale":8,"denominatorScale":0,"hasFraction":false,"filters":[{"filterType":"PRICE_FILTER","minPrice":"0.0000000000001","maxPrice":"10000000","tickSize":"10","minExchangeValue":"99.91","minAmount":null,"maxAmount":null}],"orderMethods":["MARKET","LIMIT","STOP_MARKET","STOP_LIMIT"],"displayFormat":"#,###","commissionFromNumerator":false,"order":1000,"priceRounding":false,"isNew":false,"marketPriceWarningThresholdPercentage":0.25,"maximumOrderAmount":null,"maximumLimitOrderPrice":1000000,"minimumLimitOrderPrice":10},
{"id":204,"name":"NEWTRY","nameNormalized":"NEW_TRY","status":"TRADING","numerator":"NEW","denominator":"TRY","numeratorScale":2,"denominatorScale":2,"hasFraction":false,"filters":[],"orderMethods":["MARKET","LIMIT"],"order":9000},
{"id":99,"name":"OLDTRY","nameNormalized":"OLD_TRY","status":"HALT","numerator":"OLD","denominator":"TRY","numeratorScale":2,"denominatorScale":2,"hasFraction":false,"filters":[],"orderMethods":[],"order":9999}],"currencies":[],"currencyOperationBlocks":[]},"success":true,"message":null,"code":0})J"},
              {"/api/v2/ticker", "", wrap(std::string(btc) + R"J(,{"pair":"NEWTRY","pairNormalized":"NEW_TRY","timestamp":1700000000000,"last":5,"high":5,"low":5,"bid":4.9,"ask":5.1,"open":0,"volume":10,"average":5,"daily":0,"dailyPercent":0,"denominatorSymbol":"TRY","numeratorSymbol":"NEW","order":9000})J")}};
  c.listed = {"BTC/TRY", "NEW/TRY"};
  c.ignored = {"OLD/TRY"};
  c.symbol = "BTC/TRY";
  c.expect = tick(60000, 50000, 61000, 49000, 100, X, 20);
  c.sparse = "NEW/TRY";  // an open of 0 is no price
  c.sparseExpect = tick(5, X, 5, 5, 10, X, 0);
  c.error = {"/api/v2/ticker", "", R"J({"data":null,"success":false,"message":"Invalid pair symbol","code":422})J", 422};
  c.errorText = "ExchangeError: HTTP 422 Invalid pair symbol";
  return c;
}

}  // namespace

const std::vector<ExchangeCase>& exchangeCases() {
  static const std::vector<ExchangeCase> cases = {
      binanceCase("binance"), okxCase(),      bybitCase(),       bitgetCase(),   kucoinCase(),
      gateCase(),             mexcCase(),     htxCase(),         cryptocomCase(), bitfinexCase(),
      coinbaseCase(),         krakenCase(),   binanceCase("binanceus"), geminiCase(), mercadoCase(),
      bitstampCase(),         bitvavoCase(),  upbitLikeCase("upbit"), upbitLikeCase("bithumb"), coinoneCase(),
      bitflyerCase(),         coincheckCase(), bitbankCase(),    indodaxCase(),  btcturkCase(),
  };
  return cases;
}

}  // namespace tw::test
