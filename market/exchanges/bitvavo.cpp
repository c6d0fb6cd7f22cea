// Bitvavo v2. Markets: GET /v2/markets ([{market "BTC-EUR", status "trading",
// base, quote}]). Tickers: GET /v2/ticker/24h ([{market, open (24 hours ago),
// high, low, last, volume, volumeQuote}]); one market: ?market=BTC-EUR (one object).
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bitvavo final : public Adapter {
 public:
  Bitvavo() {
    fields_.last = "last";
    fields_.open = "open";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "volume";
    fields_.quoteVolume = "volumeQuote";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/v2/markets");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "markets"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      if (!p["status"].is("trading")) return;
      Market m;
      if (makeMarket(m, textOf(p["market"]), textOf(p["base"]), textOf(p["quote"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/v2/ticker/24h");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
    return collectTickers(doc->root(), "market", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/v2/ticker/24h?market=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["market"].missing()) return badSymbol(market.symbol);
    return readTicker(doc->root(), fields_);
  }

 private:
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBitvavo() { return std::make_unique<Bitvavo>(); }

}  // namespace tw::ex
