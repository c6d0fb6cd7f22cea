// OKX v5. Markets: GET /api/v5/public/instruments?instType=SPOT
// ({"code":"0","data":[{instId "BTC-USDT", baseCcy, quoteCcy, state "live"}]}).
// Tickers: GET /api/v5/market/tickers?instType=SPOT and, for one market,
// GET /api/v5/market/ticker?instId=BTC-USDT; each {instId, last, open24h,
// high24h, low24h, vol24h (base units for spot), volCcy24h (quote units for spot)}.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Okx final : public Adapter {
 public:
  Okx() {
    fields_.last = "last";
    fields_.open = "open24h";
    fields_.high = "high24h";
    fields_.low = "low24h";
    fields_.baseVolume = "vol24h";
    fields_.quoteVolume = "volCcy24h";
    fields_.percentFromOpen = true;  // open24h is the price 24 hours ago
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto data = get(f, "/api/v5/public/instruments?instType=SPOT");
    if (!data) return fail(data.error());
    std::vector<Market> out;
    data->root()["data"].each([&](JVal s) {
      if (!s["state"].is("live")) return;
      Market m;
      if (makeMarket(m, textOf(s["instId"]), textOf(s["baseCcy"]), textOf(s["quoteCcy"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto data = get(f, "/api/v5/market/tickers?instType=SPOT");
    if (!data) return fail(data.error());
    return collectTickers(data->root()["data"], "instId", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto data = get(f, "/api/v5/market/ticker?instId=" + urlEncode(market.id));
    if (!data) return fail(data.error());
    JVal t = data->root()["data"].at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  // The answer, when its "code" is "0" and it holds a "data" array.
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (!root["code"].is("0")) return exchangeError(exchangeMessage(root));
    if (auto ok = expectArray(root["data"], "data"); !ok) return fail(ok.error());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeOkx() { return std::make_unique<Okx>(); }

}  // namespace tw::ex
