// KuCoin. Markets: GET /api/v2/symbols ({"code":"200000","data":[{symbol
// "BTC-USDT", baseCurrency, quoteCurrency, enableTrading}]}). All tickers:
// GET /api/v1/market/allTickers ({"data":{"ticker":[{symbol, last, high, low,
// vol, volValue, changeRate (a fraction), changePrice}]}}); one market:
// GET /api/v1/market/stats?symbol=BTC-USDT ({"data":{same fields}}).
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Kucoin final : public Adapter {
 public:
  Kucoin() {
    fields_.last = "last";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "vol";
    fields_.quoteVolume = "volValue";
    fields_.percentage = "changeRate";
    fields_.percentScale = 100;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/api/v2/symbols");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    doc->root()["data"].each([&](JVal s) {
      if (!s["enableTrading"].isTrue()) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["baseCurrency"]), textOf(s["quoteCurrency"])))
        out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/api/v1/market/allTickers");
    if (!doc) return fail(doc.error());
    JVal list = dig(doc->root(), {"data", "ticker"});
    if (auto ok = expectArray(list, "ticker"); !ok) return fail(ok.error());
    Tickers out;
    list.each([&](JVal item) {
      if (const Market* mk = m.byId(item["symbol"].raw())) out.insert_or_assign(mk->symbol, read(item));
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/api/v1/market/stats?symbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["data"];
    if (!t.isObject() || t["last"].num() == std::nullopt) return badSymbol(market.symbol);
    return read(t);
  }

 private:
  Ticker read(const JVal& item) const {
    Ticker t = readTicker(item, fields_);
    // changePrice is the change over the same 24 hours, so the open is last − changePrice.
    if (auto change = item["changePrice"].num(); change && t.last) t.open = *t.last - *change;
    return t;
  }
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    if (!doc->root()["code"].is("200000")) return exchangeError(exchangeMessage(doc->root()));
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeKucoin() { return std::make_unique<Kucoin>(); }

}  // namespace tw::ex
