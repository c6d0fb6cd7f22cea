// Bitstamp v2. Markets: GET /api/v2/markets/ ([{name "BTC/USD", market_symbol
// "btcusd", base_currency "BTC", counter_currency "USD", trading "Enabled",
// market_type "SPOT"}]), which replaced GET /api/v2/trading-pairs-info/ (the
// same list with url_symbol for market_symbol and without the currencies);
// the older one is read when the exchange does not serve the newer. All tickers:
// GET /api/v2/ticker/ ([{pair "BTC/USD", last, open (the day's first price),
// open_24 (24 hours ago), high, low, volume, vwap, percent_change_24}]); one
// market: GET /api/v2/ticker/btcusd/ (the same object without pair).
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bitstamp final : public Adapter {
 public:
  Bitstamp() {
    fields_.last = "last";
    fields_.open = "open_24";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "volume";
    fields_.percentage = "percent_change_24";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/api/v2/markets/");
    bool usable = doc && doc->root().isArray();
    if (!usable && (doc || doc.error().rfind("NetworkError", 0) != 0)) {
      if (auto older = f.get("/api/v2/trading-pairs-info/"); older && older->root().isArray()) {
        doc = std::move(older);
        usable = true;
      }
    }
    if (!doc) return fail(doc.error());
    if (!usable) return badResponse("no pairs in the answer");
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      if (!p["trading"].is("Enabled")) return;
      if (JVal type = p["market_type"]; !type.missing() && !type.is("SPOT")) return;
      Market m;
      m.alt = textOf(p["market_symbol"]);
      if (m.alt.empty()) m.alt = textOf(p["url_symbol"]);
      if (m.alt.empty()) return;
      // name ("BTC/USD") is how the all-tickers answer names the market.
      std::string name = textOf(p["name"]);
      std::string base = textOf(p["base_currency"]), quote = textOf(p["counter_currency"]);
      auto slash = name.find('/');
      if (base.empty() || quote.empty()) {
        if (slash == std::string::npos) return;
        base = name.substr(0, slash);
        quote = name.substr(slash + 1);
      }
      if (name.empty()) name = base + "/" + quote;
      if (makeMarket(m, name, base, quote)) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/api/v2/ticker/");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
    Tickers out;
    doc->root().each([&](JVal t) {
      if (const Market* mk = m.byId(t["pair"].raw())) out.insert_or_assign(mk->symbol, read(t));
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/api/v2/ticker/" + urlEncode(market.alt) + "/");
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["last"].missing()) return badSymbol(market.symbol);
    return read(doc->root());
  }

 private:
  Ticker read(const JVal& t) const {
    Ticker out = readTicker(t, fields_);
    // vwap is the 24-hour volume-weighted average price: times the volume it is the quote amount.
    out.quoteVolume = product(out.baseVolume, t["vwap"].num());
    return out;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBitstamp() { return std::make_unique<Bitstamp>(); }

}  // namespace tw::ex
