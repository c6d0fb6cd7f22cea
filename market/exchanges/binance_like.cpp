// Binance, Binance.US and MEXC share one public spot interface: markets from
// GET /api/v3/exchangeInfo ("symbols": [{symbol, status, baseAsset,
// quoteAsset, ...}]) and 24-hour tickers from GET /api/v3/ticker/24hr (an
// array of {symbol, lastPrice, openPrice, highPrice, lowPrice, volume,
// quoteVolume, priceChangePercent, ...}; one object with ?symbol=).
// They differ only in data: MEXC writes priceChangePercent as a fraction,
// serves no ?symbols= list, and sets isSpotTradingAllowed false on markets
// that trade on the exchange (with tickers) but not through its interface, so
// it keeps them; Binance limits the list form to 100 symbols.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

struct BinanceShape {
  const char* marketsPath;
  bool listForm;        // ?symbols=["A","B"] is served
  double percentScale;  // 1: percent, 100: fraction
  bool needsApiTrading; // leave out markets whose isSpotTradingAllowed is false
};

class BinanceLike final : public Adapter {
 public:
  explicit BinanceLike(BinanceShape shape) : shape_(shape) {
    fields_.last = "lastPrice";
    fields_.open = "openPrice";
    fields_.high = "highPrice";
    fields_.low = "lowPrice";
    fields_.baseVolume = "volume";
    fields_.quoteVolume = "quoteVolume";
    fields_.percentage = "priceChangePercent";
    fields_.percentScale = shape.percentScale;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get(shape_.marketsPath);
    if (!doc) return fail(doc.error());
    JVal list = doc->root()["symbols"];
    if (auto ok = expectArray(list, "symbols"); !ok) return fail(ok.error());
    std::vector<Market> out;
    list.each([&](JVal s) {
      JVal status = s["status"];
      // Binance: "TRADING"; MEXC: "1" (older answers "ENABLED").
      if (!status.is("TRADING") && !status.is("1") && !status.is("ENABLED")) return;
      if (JVal spot = s["isSpotTradingAllowed"]; shape_.needsApiTrading && !spot.missing() && !spot.isTrue()) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["baseAsset"]), textOf(s["quoteAsset"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/api/v3/ticker/24hr");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
    return collectTickers(doc->root(), "symbol", m, fields_);
  }

  Result<Tickers> some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted) override {
    if (!shape_.listForm || wanted.size() > 100) return Adapter::some(f, m, wanted);
    // symbols=["A","B"], encoded; long lists are split over several requests.
    std::vector<std::string> quoted;
    for (const Market* w : wanted) quoted.push_back(urlEncode("\"" + w->id + "\""));
    return fetchEach(f.listPaths("/api/v3/ticker/24hr?symbols=" + urlEncode("["), quoted, urlEncode(","), urlEncode("]")),
                     [&](const std::string& path) -> Result<Tickers> {
                       auto doc = f.get(path);
                       if (!doc) return fail(doc.error());
                       if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
                       return collectTickers(doc->root(), "symbol", m, fields_);
                     });
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/api/v3/ticker/24hr?symbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["lastPrice"].missing()) return badResponse("no ticker in the answer");
    return readTicker(doc->root(), fields_);
  }

 private:
  BinanceShape shape_;
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBinance() {
  return std::make_unique<BinanceLike>(BinanceShape{"/api/v3/exchangeInfo?permissions=SPOT", true, 1, true});
}
std::unique_ptr<Adapter> makeBinanceUs() {
  return std::make_unique<BinanceLike>(BinanceShape{"/api/v3/exchangeInfo", true, 1, true});
}
std::unique_ptr<Adapter> makeMexc() {
  return std::make_unique<BinanceLike>(BinanceShape{"/api/v3/exchangeInfo", false, 100, false});
}

}  // namespace tw::ex
