// Coinbase Exchange. Markets: GET /products ([{id "BTC-USD", base_currency,
// quote_currency, status "online", trading_disabled}]). All tickers:
// GET /products/stats ({"BTC-USD":{"stats_24hour":{open, high, low, last,
// volume}}}); one market: GET /products/BTC-USD/stats ({open, high, low, last,
// volume}). Coinbase gives no quote volume.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Coinbase final : public Adapter {
 public:
  Coinbase() {
    fields_.last = "last";
    fields_.open = "open";  // the price 24 hours ago
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "volume";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/products");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "products"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      if (!p["status"].is("online") || p["trading_disabled"].isTrue()) return;
      Market m;
      if (makeMarket(m, textOf(p["id"]), textOf(p["base_currency"]), textOf(p["quote_currency"])))
        out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/products/stats");
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject()) return badResponse("no statistics in the answer");
    Tickers out;
    doc->root().members([&](std::string_view id, JVal stats) {
      if (const Market* mk = m.byId(id)) out.insert_or_assign(mk->symbol, readTicker(stats["stats_24hour"], fields_));
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/products/" + urlEncode(market.id) + "/stats");
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["last"].missing()) return badResponse("no statistics in the answer");
    return readTicker(doc->root(), fields_);
  }

 private:
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeCoinbase() { return std::make_unique<Coinbase>(); }

}  // namespace tw::ex
