// HTX. Markets: GET /v1/common/symbols ({"status":"ok","data":[{symbol
// "btcusdt", base-currency, quote-currency, state "online"}]}). All tickers:
// GET /market/tickers ({"status":"ok","data":[{symbol, open, high, low, close,
// amount (base units), vol (quote units)}]}); one market:
// GET /market/detail/merged?symbol=btcusdt ({"status":"ok","tick":{same fields}}).
// HTX gives the open of its rolling 24 hours but no change.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Htx final : public Adapter {
 public:
  Htx() {
    fields_.last = "close";
    fields_.open = "open";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "amount";
    fields_.quoteVolume = "vol";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/v1/common/symbols");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    doc->root()["data"].each([&](JVal s) {
      if (!s["state"].is("online")) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["base-currency"]), textOf(s["quote-currency"])))
        out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/market/tickers");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root()["data"], "data"); !ok) return fail(ok.error());
    return collectTickers(doc->root()["data"], "symbol", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/market/detail/merged?symbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["tick"];
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    if (!doc->root()["status"].is("ok")) return exchangeError(exchangeMessage(doc->root()));
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeHtx() { return std::make_unique<Htx>(); }

}  // namespace tw::ex
