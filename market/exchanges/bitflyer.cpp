// bitFlyer Lightning. Markets: GET /v1/getmarkets ([{product_code "BTC_JPY",
// market_type "Spot"}, {product_code "FX_BTC_JPY", market_type "FX"}, ...]).
// One market: GET /v1/getticker?product_code=BTC_JPY ({product_code, ltp,
// volume, volume_by_product}). bitFlyer has no list of tickers: a list request
// is "NotSupported" and all tickers are fetched one market after another
// (a handful of spot markets, well inside its 500 requests per 5 minutes).
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bitflyer final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/v1/getmarkets");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "markets"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      if (JVal type = p["market_type"]; !type.missing() && !type.is("Spot")) return;
      std::string id = textOf(p["product_code"]);
      auto us = id.find('_');
      if (us == std::string::npos || id.find('_', us + 1) != std::string::npos) return;  // FX_BTC_JPY and the like
      Market m;
      if (makeMarket(m, id, id.substr(0, us), id.substr(us + 1))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    std::vector<const Market*> every;
    for (const auto& mk : m.list()) every.push_back(&mk);
    return oneByOne(*this, f, m, every);
  }

  Result<Tickers> some(Fetcher&, const Markets&, const std::vector<const Market*>&) override {
    return notSupported("bitflyer serves one ticker per request");
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/v1/getticker?product_code=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root();
    if (!t.isObject() || t["ltp"].missing()) {
      std::string msg = exchangeMessage(t);
      return msg.empty() ? badSymbol(market.symbol) : exchangeError(msg);
    }
    Ticker out;
    out.last = t["ltp"].num();
    out.baseVolume = t["volume_by_product"].num();  // this market's 24-hour volume
    return out;
  }
};

}  // namespace

std::unique_ptr<Adapter> makeBitflyer() { return std::make_unique<Bitflyer>(); }

}  // namespace tw::ex
