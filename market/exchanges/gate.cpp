// Gate v4 spot. Markets: GET /api/v4/spot/currency_pairs ([{id "BTC_USDT",
// base, quote, trade_status "tradable"}]). Tickers: GET /api/v4/spot/tickers
// [?currency_pair=BTC_USDT] ([{currency_pair, last, high_24h, low_24h,
// base_volume, quote_volume, change_percentage (percent)}]). Gate gives no
// 24-hour open.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Gate final : public Adapter {
 public:
  Gate() {
    fields_.last = "last";
    fields_.high = "high_24h";
    fields_.low = "low_24h";
    fields_.baseVolume = "base_volume";
    fields_.quoteVolume = "quote_volume";
    fields_.percentage = "change_percentage";
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/api/v4/spot/currency_pairs");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "currency pairs"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal s) {
      if (!s["trade_status"].is("tradable")) return;
      Market m;
      if (makeMarket(m, textOf(s["id"]), textOf(s["base"]), textOf(s["quote"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/api/v4/spot/tickers");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
    return collectTickers(doc->root(), "currency_pair", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/api/v4/spot/tickers?currency_pair=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root().at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeGate() { return std::make_unique<Gate>(); }

}  // namespace tw::ex
