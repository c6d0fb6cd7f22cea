#pragma once
// Answers of real size for the exchange benchmarks: every exchange's markets
// and all-tickers answers with n synthetic markets, in the exchange's own
// form. Path (before "?") → body.
#include <fmt/format.h>

#include <functional>
#include <map>
#include <string>

namespace tw::bench {

using Answers = std::map<std::string, std::string>;

inline std::string joinN(int n, const std::function<std::string(int)>& item) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    out += item(i);
  }
  return out;
}

// n markets C0/USDT, C1/USDT, ... (quote as the exchange writes it).
inline Answers answersFor(const std::string& id, int n) {
  auto c = [](int i) { return fmt::format("C{}", i); };
  auto lc = [](int i) { return fmt::format("c{}", i); };
  Answers a;
  if (id == "binance" || id == "binanceus" || id == "mexc") {
    bool mexc = id == "mexc";
    a["/api/v3/exchangeInfo"] = R"({"timezone":"UTC","serverTime":1,"rateLimits":[],"exchangeFilters":[],"symbols":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}USDT","status":"{1}","baseAsset":"{0}","baseAssetPrecision":8,"quoteAsset":"USDT","quotePrecision":8,"quoteAssetPrecision":8,"orderTypes":["LIMIT","LIMIT_MAKER","MARKET"],"icebergAllowed":true,"ocoAllowed":true,"isSpotTradingAllowed":true,"isMarginTradingAllowed":false,"filters":[{{"filterType":"PRICE_FILTER","minPrice":"0.01","maxPrice":"1000000.00","tickSize":"0.01"}},{{"filterType":"LOT_SIZE","minQty":"0.00001","maxQty":"9000.0","stepSize":"0.00001"}}],"permissions":[],"permissionSets":[["SPOT"]]}})", c(i), mexc ? "1" : "TRADING");
    }) + "]}";
    a["/api/v3/ticker/24hr"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{}USDT","priceChange":"-94.99999800","priceChangePercent":"-95.960","weightedAvgPrice":"0.29628482","prevClosePrice":"0.10002000","lastPrice":"{}.00000200","lastQty":"200.00000000","bidPrice":"4.00000000","bidQty":"100.00000000","askPrice":"4.00000200","askQty":"100.00000000","openPrice":"99.00000000","highPrice":"100.00000000","lowPrice":"0.10000000","volume":"8913.30000000","quoteVolume":"15.30000000","openTime":1499783499040,"closeTime":1499869899040,"firstId":28385,"lastId":28460,"count":76}})", c(i), i + 1);
    }) + "]";
  } else if (id == "okx") {
    a["/api/v5/public/instruments"] = R"({"code":"0","msg":"","data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"alias":"","baseCcy":"{0}","category":"1","ctMult":"","ctType":"","ctVal":"","ctValCcy":"","expTime":"","instFamily":"","instId":"{0}-USDT","instType":"SPOT","lever":"10","listTime":"1606468572000","lotSz":"0.00000001","maxIcebergSz":"9999999999","maxLmtSz":"9999999999","minSz":"0.00001","quoteCcy":"USDT","settleCcy":"","state":"live","tickSz":"0.1","uly":""}})", c(i));
    }) + "]}";
    a["/api/v5/market/tickers"] = R"({"code":"0","msg":"","data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"instType":"SPOT","instId":"{}-USDT","last":"{}.5","lastSz":"0.1","askPx":"60010","askSz":"1","bidPx":"59990","bidSz":"1","open24h":"50000","high24h":"61000","low24h":"49000","volCcy24h":"5500000","vol24h":"100","ts":"1700000000000","sodUtc0":"52000","sodUtc8":"53000"}})", c(i), i + 1);
    }) + "]}";
  } else if (id == "bybit") {
    auto wrap = [](const std::string& s) { return R"({"retCode":0,"retMsg":"OK","result":{"category":"spot","list":[)" + s + R"(]},"retExtInfo":{},"time":1})"; };
    a["/v5/market/instruments-info"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}USDT","baseCoin":"{0}","quoteCoin":"USDT","innovation":"0","status":"Trading","marginTrading":"both","lotSizeFilter":{{"basePrecision":"0.000001","quotePrecision":"0.00000001","minOrderQty":"0.000048","maxOrderQty":"71.73956243","minOrderAmt":"1","maxOrderAmt":"2000000"}},"priceFilter":{{"tickSize":"0.01"}}}})", c(i));
    }));
    a["/v5/market/tickers"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{}USDT","bid1Price":"59990","bid1Size":"1","ask1Price":"60010","ask1Size":"1","lastPrice":"{}","prevPrice24h":"50000","price24hPcnt":"0.2","highPrice24h":"61000","lowPrice24h":"49000","turnover24h":"5500000","volume24h":"100","usdIndexPrice":"60001.5"}})", c(i), i + 1);
    }));
  } else if (id == "bitget") {
    auto wrap = [](const std::string& s) { return R"({"code":"00000","msg":"success","requestTime":1,"data":[)" + s + "]}"; };
    a["/api/v2/spot/public/symbols"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}USDT","baseCoin":"{0}","quoteCoin":"USDT","minTradeAmount":"0","maxTradeAmount":"10000000000","takerFeeRate":"0.002","makerFeeRate":"0.002","pricePrecision":"2","quantityPrecision":"6","quotePrecision":"8","status":"online","minTradeUSDT":"5","buyLimitPriceRatio":"0.05","sellLimitPriceRatio":"0.05"}})", c(i));
    }));
    a["/api/v2/spot/market/tickers"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{}USDT","high24h":"61000","open":"50000","low24h":"49000","lastPr":"{}","quoteVolume":"5500000","baseVolume":"100","usdtVolume":"5500000","bidPr":"59990","askPr":"60010","bidSz":"1","askSz":"1","openUtc":"52000","ts":"1700000000000","changeUtc24h":"0.15385","change24h":"0.2"}})", c(i), i + 1);
    }));
  } else if (id == "kucoin") {
    a["/api/v2/symbols"] = R"({"code":"200000","data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}-USDT","name":"{0}-USDT","baseCurrency":"{0}","quoteCurrency":"USDT","feeCurrency":"USDT","market":"USDS","baseMinSize":"0.00001","quoteMinSize":"0.1","baseMaxSize":"10000000000","quoteMaxSize":"99999999","baseIncrement":"0.00000001","quoteIncrement":"0.000001","priceIncrement":"0.1","priceLimitRate":"0.1","minFunds":"0.1","isMarginEnabled":true,"enableTrading":true}})", c(i));
    }) + "]}";
    a["/api/v1/market/allTickers"] = R"({"code":"200000","data":{"time":1,"ticker":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}-USDT","symbolName":"{0}-USDT","buy":"59990","bestBidSize":"1","sell":"60010","bestAskSize":"1","changeRate":"0.2","changePrice":"10000","high":"61000","low":"49000","vol":"100","volValue":"5500000","last":"{1}","averagePrice":"55000","takerFeeRate":"0.001","makerFeeRate":"0.001","takerCoefficient":"1","makerCoefficient":"1"}})", c(i), i + 1);
    }) + "]}}";
  } else if (id == "gate") {
    a["/api/v4/spot/currency_pairs"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"id":"{0}_USDT","base":"{0}","base_name":"Coin","quote":"USDT","quote_name":"Tether","fee":"0.2","min_base_amount":"0.00001","min_quote_amount":"3","max_quote_amount":"5000000","amount_precision":5,"precision":1,"trade_status":"tradable","sell_start":1516378650,"buy_start":1516378650,"delisting_time":0,"type":"normal"}})", c(i));
    }) + "]";
    a["/api/v4/spot/tickers"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"currency_pair":"{}_USDT","last":"{}","lowest_ask":"60010","lowest_size":"1","highest_bid":"59990","highest_size":"1","change_percentage":"20","change_utc0":"15.38","change_utc8":"16.2","base_volume":"100","quote_volume":"5500000","high_24h":"61000","low_24h":"49000"}})", c(i), i + 1);
    }) + "]";
  } else if (id == "htx") {
    a["/v1/common/symbols"] = R"({"status":"ok","data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"base-currency":"{0}","quote-currency":"usdt","price-precision":2,"amount-precision":6,"symbol-partition":"main","symbol":"{0}usdt","state":"online","value-precision":8,"min-order-amt":0.0001,"max-order-amt":1000,"min-order-value":5,"leverage-ratio":5,"api-trading":"enabled"}})", lc(i));
    }) + "]}";
    a["/market/tickers"] = R"({"status":"ok","ts":1,"data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{}usdt","open":50000.1,"high":61000.2,"low":49000.3,"close":{},"amount":100.12345,"vol":5500000.6789,"count":1000,"bid":59990.1,"bidSize":1.2,"ask":60010.1,"askSize":0.5}})", lc(i), i + 1);
    }) + "]}";
  } else if (id == "cryptocom") {
    auto wrap = [](const std::string& s) { return R"({"id":-1,"method":"public/get-tickers","code":0,"result":{"data":[)" + s + "]}}"; };
    a["/exchange/v1/public/get-instruments"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"symbol":"{0}_USDT","inst_type":"CCY_PAIR","display_name":"{0}/USDT","base_ccy":"{0}","quote_ccy":"USDT","quote_decimals":2,"quantity_decimals":5,"price_tick_size":"0.01","qty_tick_size":"0.00001","max_leverage":"50","tradable":true,"expiry_timestamp_ms":0,"beta_product":false,"margin_buy_enabled":true,"margin_sell_enabled":true}})", c(i));
    }));
    a["/exchange/v1/public/get-tickers"] = wrap(joinN(n, [&](int i) {
      return fmt::format(R"({{"i":"{}_USDT","h":"61000","l":"49000","a":"{}","v":"100","vv":"5500000","c":"0.2","b":"59990","k":"60010","oi":"0","t":1700000000000}})", c(i), i + 1);
    }));
  } else if (id == "bitfinex") {
    a["/v2/conf/pub:list:pair:exchange"] = "[[" + joinN(n, [&](int i) { return fmt::format(R"("{}:UST")", c(i)); }) + "]]";
    a["/v2/tickers"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"(["t{}:UST",59990.1,1.5,60010.2,2.25,10000.3,0.2,{},100.123,61000,49000])", c(i), i + 1);
    }) + "]";
  } else if (id == "coinbase") {
    a["/products"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"id":"{0}-USD","base_currency":"{0}","quote_currency":"USD","quote_increment":"0.01","base_increment":"0.00000001","display_name":"{0}-USD","min_market_funds":"1","margin_enabled":false,"post_only":false,"limit_only":false,"cancel_only":false,"status":"online","status_message":"","trading_disabled":false,"fx_stablecoin":false,"max_slippage_percentage":"0.02000000","auction_mode":false,"high_bid_limit_percentage":""}})", c(i));
    }) + "]";
    a["/products/stats"] = "{" + joinN(n, [&](int i) {
      return fmt::format(R"("{}-USD":{{"stats_30day":{{"volume":"3000"}},"stats_24hour":{{"open":"50000","high":"61000","low":"49000","last":"{}","volume":"100"}}}})", c(i), i + 1);
    }) + "}";
  } else if (id == "kraken") {
    a["/0/public/AssetPairs"] = R"({"error":[],"result":{)" + joinN(n, [&](int i) {
      return fmt::format(R"("X{0}ZUSD":{{"altname":"{0}USD","wsname":"{0}/USD","aclass_base":"currency","base":"X{0}","aclass_quote":"currency","quote":"ZUSD","lot":"unit","cost_decimals":5,"pair_decimals":1,"lot_decimals":8,"lot_multiplier":1,"fees":[[0,0.4]],"fees_maker":[[0,0.25]],"fee_volume_currency":"ZUSD","margin_call":80,"margin_stop":40,"ordermin":"0.0001","costmin":"0.5","tick_size":"0.1","status":"online"}})", c(i));
    }) + "}}";
    a["/0/public/Ticker"] = R"({"error":[],"result":{)" + joinN(n, [&](int i) {
      return fmt::format(R"("X{}ZUSD":{{"a":["60010.00000","1","1.000"],"b":["59990.00000","2","2.000"],"c":["{}.00000","0.01000000"],"v":["40.00000000","100.00000000"],"p":["58000.00000","55000.00000"],"t":[1000,5000],"l":["55000.00000","49000.00000"],"h":["60500.00000","61000.00000"],"o":"50000.00000"}})", c(i), i + 1);
    }) + "}}";
  } else if (id == "gemini") {
    a["/v1/symbols"] = "[" + joinN(n, [&](int i) { return fmt::format(R"("{}usd")", lc(i)); }) + "]";
    a["/v1/pricefeed"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"pair":"{}USD","price":"{}","percentChange24h":"0.2000"}})", c(i), i + 1);
    }) + "]";
  } else if (id == "mercado") {
    auto col = [&](const std::function<std::string(int)>& f) { return "[" + joinN(n, f) + "]"; };
    a["/api/v4/symbols"] = R"({"symbol":)" + col([&](int i) { return "\"" + c(i) + "-BRL\""; }) +
                           R"(,"currency":)" + col([](int) { return std::string("\"BRL\""); }) +
                           R"(,"base-currency":)" + col([&](int i) { return "\"" + c(i) + "\""; }) +
                           R"(,"exchange-traded":)" + col([](int) { return std::string("true"); }) + "}";
    a["/api/v4/tickers"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"pair":"{}-BRL","high":"61000.00000000","low":"49000.00000000","vol":"100.00000000","last":"{}.00000000","buy":"59990.00000000","sell":"60010.00000000","open":"50000.00000000","date":1700000000}})", c(i), i + 1);
    }) + "]";
  } else if (id == "bitstamp") {
    a["/api/v2/markets/"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"name":"{0}/USD","market_symbol":"{1}usd","base_currency":"{0}","base_decimals":8,"counter_currency":"USD","counter_decimals":0,"minimum_order_value":"10","trading":"Enabled","instant_order_counter_decimals":2,"instant_and_market_orders":"Enabled","description":"Coin / U.S. dollar","market_type":"SPOT"}})", c(i), lc(i));
    }) + "]";
    a["/api/v2/ticker/"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"timestamp":"1700000000","open":"52000","high":"61000","low":"49000","last":"{}","volume":"100","vwap":"55000","bid":"59990","ask":"60010","side":"0","open_24":"50000","percent_change_24":"20.00","pair":"{}/USD","market_type":"SPOT"}})", i + 1, c(i));
    }) + "]";
  } else if (id == "bitvavo") {
    a["/v2/markets"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"market":"{0}-EUR","status":"trading","base":"{0}","quote":"EUR","pricePrecision":5,"minOrderInBaseAsset":"0.0001","minOrderInQuoteAsset":"5","maxOrderInBaseAsset":"1000000000","maxOrderInQuoteAsset":"1000000000","orderTypes":["market","limit"]}})", c(i));
    }) + "]";
    a["/v2/ticker/24h"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"market":"{}-EUR","startTimestamp":1699913600000,"timestamp":1700000000000,"open":"50000","openTimestamp":1699913600100,"high":"61000","low":"49000","last":"{}","closeTimestamp":1699999999000,"bid":"59990","bidSize":"1.2","ask":"60010","askSize":"0.5","volume":"100","volumeQuote":"5500000"}})", c(i), i + 1);
    }) + "]";
  } else if (id == "upbit" || id == "bithumb") {
    a["/v1/market/all"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"market":"KRW-{0}","korean_name":"코인{0}","english_name":"Coin {0}"}})", c(i));
    }) + "]";
    a["/v1/ticker"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"market":"KRW-{}","trade_date":"20231114","trade_time":"222000","trade_date_kst":"20231115","trade_time_kst":"072000","trade_timestamp":1700000000000,"opening_price":50000,"high_price":61000,"low_price":49000,"trade_price":{},"prev_closing_price":50000,"change":"RISE","change_price":10000,"change_rate":0.2,"signed_change_price":10000,"signed_change_rate":0.2,"trade_volume":0.01,"acc_trade_price":1000000,"acc_trade_price_24h":5500000.123,"acc_trade_volume":20,"acc_trade_volume_24h":100.5,"highest_52_week_price":70000,"highest_52_week_date":"2023-04-14","lowest_52_week_price":20000,"lowest_52_week_date":"2022-12-30","timestamp":1700000000000}})", c(i), i + 1);
    }) + "]";
  } else if (id == "coinone") {
    a["/public/v2/ticker_new/KRW"] = R"({"result":"success","error_code":"0","server_time":1,"tickers":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"quote_currency":"KRW","target_currency":"{}","timestamp":1700000000000,"high":"61000","low":"49000","first":"50000","last":"{}","quote_volume":"5500000","target_volume":"100","best_asks":[{{"price":"60010","qty":"0.5"}}],"best_bids":[{{"price":"59990","qty":"1.2"}}],"id":"1700000000000001"}})", c(i), i + 1);
    }) + "]}";
  } else if (id == "bitflyer") {
    a["/v1/getmarkets"] = "[" + joinN(n, [&](int i) { return fmt::format(R"({{"product_code":"{}_JPY","market_type":"Spot"}})", c(i)); }) + "]";
    a["/v1/getticker"] = R"({"product_code":"C0_JPY","state":"RUNNING","timestamp":"2023-11-14T22:13:20.123","tick_id":123456,"best_bid":59990,"best_ask":60010,"best_bid_size":1.2,"best_ask_size":0.5,"total_bid_depth":1000,"total_ask_depth":1100,"market_bid_size":0,"market_ask_size":0,"ltp":60000,"volume":250,"volume_by_product":100})";
  } else if (id == "coincheck") {
    a["/api/exchange_status"] = R"({"exchange_status":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"pair":"{}_jpy","status":"available","timestamp":1700000000,"availability":{{"order":true,"market_order":true,"cancel":true}}}})", lc(i));
    }) + "]}";
    a["/api/ticker"] = R"({"last":60000.0,"bid":59990.0,"ask":60010.0,"high":61000.0,"low":49000.0,"volume":100.0,"timestamp":1700000000})";
  } else if (id == "bitbank") {
    a["/tickers"] = R"({"success":1,"data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"pair":"{}_jpy","sell":"60010","buy":"59990","open":"50000","high":"61000","low":"49000","last":"{}","vol":"100","timestamp":1700000000000}})", lc(i), i + 1);
    }) + "]}";
  } else if (id == "indodax") {
    a["/api/pairs"] = "[" + joinN(n, [&](int i) {
      return fmt::format(R"({{"id":"{0}idr","symbol":"{1}IDR","base_currency":"idr","traded_currency":"{0}","traded_currency_unit":"{1}","description":"{1}/IDR","ticker_id":"{0}_idr","volume_precision":0,"price_precision":1000,"price_round":8,"pricescale":1000,"trade_min_base_currency":50000,"trade_min_traded_currency":0.0001,"has_memo":false,"memo_name":false}})", lc(i), c(i));
    }) + "]";
    a["/api/summaries"] = R"({"tickers":{)" + joinN(n, [&](int i) {
      return fmt::format(R"("{0}_idr":{{"high":"61000","low":"49000","vol_{0}":"100","vol_idr":"5500000","last":"{1}","buy":"59990","sell":"60010","server_time":1700000000,"name":"Coin"}})", lc(i), i + 1);
    }) + R"(},"prices_24h":{)" + joinN(n, [&](int i) { return fmt::format(R"("{}idr":"50000")", lc(i)); }) +
                          R"(},"prices_7d":{)" + joinN(n, [&](int i) { return fmt::format(R"("{}idr":"40000")", lc(i)); }) + "}}";
  } else if (id == "btcturk") {
    a["/api/v2/server/exchangeinfo"] = R"({"data":{"timeZone":"UTC","serverTime":1,"symbols":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"id":{1},"name":"{0}TRY","nameNormalized":"{0}_TRY","status":"TRADING","numerator":"{0}","denominator":"TRY","numeratorScale":8,"denominatorScale":0,"hasFraction":false,"filters":[],"orderMethods":["MARKET","LIMIT"],"displayFormat":"#,###","commissionFromNumerator":false,"order":1000,"priceRounding":false,"isNew":false}})", c(i), i);
    }) + R"(],"currencies":[]},"success":true,"message":null,"code":0})";
    a["/api/v2/ticker"] = R"({"data":[)" + joinN(n, [&](int i) {
      return fmt::format(R"({{"pair":"{0}TRY","pairNormalized":"{0}_TRY","timestamp":1700000000000,"last":{1},"high":61000,"low":49000,"bid":59990,"ask":60010,"open":50000,"volume":100,"average":55000,"daily":10000,"dailyPercent":20,"denominatorSymbol":"TRY","numeratorSymbol":"{0}","order":1000}})", c(i), i + 1);
    }) + R"(],"success":true,"message":null,"code":0})";
  }
  return a;
}

// The quote currency of the synthetic markets of an exchange.
inline std::string quoteOf(const std::string& id) {
  if (id == "coinbase" || id == "kraken" || id == "gemini" || id == "bitstamp") return "USD";
  if (id == "mercado") return "BRL";
  if (id == "bitvavo") return "EUR";
  if (id == "upbit" || id == "bithumb" || id == "coinone") return "KRW";
  if (id == "bitflyer" || id == "coincheck" || id == "bitbank") return "JPY";
  if (id == "indodax") return "IDR";
  if (id == "btcturk") return "TRY";
  return "USDT";
}

}  // namespace tw::bench
