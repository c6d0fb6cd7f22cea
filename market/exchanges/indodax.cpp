// Indodax. Markets: GET /api/pairs ([{id "btcidr", ticker_id "btc_idr",
// traded_currency "btc", base_currency "idr"}] — its "base" is the quote).
// All tickers: GET /api/summaries ({"tickers":{"btc_idr":{last, high, low,
// vol_btc, vol_idr}}, "prices_24h":{"btcidr": price 24 hours ago}}); one
// market: GET /api/ticker/btcidr ({"ticker":{last, high, low, vol_btc, vol_idr}}).
// Public limit: 180 requests a minute.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Indodax final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/api/pairs");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "pairs"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      Market m;
      m.alt = textOf(p["id"]);
      if (m.alt.empty()) return;
      if (makeMarket(m, textOf(p["ticker_id"]), textOf(p["traded_currency"]), textOf(p["base_currency"])))
        out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/api/summaries");
    if (!doc) return fail(doc.error());
    JVal tickers = doc->root()["tickers"], prices24h = doc->root()["prices_24h"];
    if (!tickers.isObject()) return badResponse("no tickers in the answer");
    Tickers out;
    tickers.members([&](std::string_view id, JVal t) {
      const Market* mk = m.byId(id);
      if (!mk) return;
      Ticker tk = read(t, *mk);
      tk.open = prices24h[mk->alt].num();
      tk.percentage = changeFromOpen(tk.open, tk.last);  // against the price 24 hours ago
      out.insert_or_assign(mk->symbol, tk);
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/api/ticker/" + urlEncode(market.alt));
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["ticker"];
    if (!t.isObject() || t["last"].missing()) return badSymbol(market.symbol);
    return read(t, market);
  }

 private:
  // Volumes are keyed by the exchange's own lower-case codes, the two halves of ticker_id.
  static Ticker read(const JVal& t, const Market& market) {
    Ticker out;
    out.last = t["last"].num();
    out.high = t["high"].num();
    out.low = t["low"].num();
    auto us = market.id.find('_');
    if (us != std::string::npos) {
      out.baseVolume = t["vol_" + market.id.substr(0, us)].num();
      out.quoteVolume = t["vol_" + market.id.substr(us + 1)].num();
    }
    return out;
  }

  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    if (JVal e = doc->root()["error"]; e.isString()) return exchangeError(exchangeMessage(doc->root()));
    return doc;
  }
};

}  // namespace

std::unique_ptr<Adapter> makeIndodax() { return std::make_unique<Indodax>(); }

}  // namespace tw::ex
