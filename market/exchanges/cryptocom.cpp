// Crypto.com Exchange v1. Markets: GET /exchange/v1/public/get-instruments
// ({"code":0,"result":{"data":[{symbol "BTC_USDT", inst_type "CCY_PAIR",
// base_ccy, quote_ccy, tradable}]}}; perpetuals and futures have other types).
// Tickers: GET /exchange/v1/public/get-tickers[?instrument_name=BTC_USDT]
// ({"code":0,"result":{"data":[{i, a (last), h, l, v (base units), vv (value
// in US dollars), c (24-hour change, a fraction)}]}}). No 24-hour open.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Cryptocom final : public Adapter {
 public:
  Cryptocom() {
    fields_.last = "a";
    fields_.high = "h";
    fields_.low = "l";
    fields_.baseVolume = "v";
    fields_.percentage = "c";
    fields_.percentScale = 100;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/exchange/v1/public/get-instruments");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    dig(doc->root(), {"result", "data"}).each([&](JVal s) {
      if (!s["inst_type"].is("CCY_PAIR") || !s["tradable"].isTrue()) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["base_ccy"]), textOf(s["quote_ccy"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/exchange/v1/public/get-tickers");
    if (!doc) return fail(doc.error());
    Tickers out;
    dig(doc->root(), {"result", "data"}).each([&](JVal item) {
      if (const Market* mk = m.byId(item["i"].raw())) out.insert_or_assign(mk->symbol, read(item, *mk));
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/exchange/v1/public/get-tickers?instrument_name=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = dig(doc->root(), {"result", "data"}).at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return read(t, market);
  }

 private:
  Ticker read(const JVal& item, const Market& market) const {
    Ticker t = readTicker(item, fields_);
    // vv is the traded value in US dollars: the quote volume only where the quote is USD.
    if (market.quote == "USD") t.quoteVolume = item["vv"].num();
    return t;
  }
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (!root["code"].isNumber() || root["code"].num().value_or(-1) != 0) return exchangeError(exchangeMessage(root));
    if (auto ok = expectArray(dig(root, {"result", "data"}), "data"); !ok) return fail(ok.error());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeCryptocom() { return std::make_unique<Cryptocom>(); }

}  // namespace tw::ex
