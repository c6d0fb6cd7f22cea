// Gemini. Markets: GET /v1/symbols (["btcusd","ethbtc","btcgusdperp",...]);
// the symbol joins base and quote without a separator, so it is split at a
// known quote currency, longest first; perpetuals end in "perp" and are left
// out. All tickers: GET /v1/pricefeed ([{pair "BTCUSD", price,
// percentChange24h (a fraction)}]) — one request for every market, though
// without open, high, low or volume. One market: GET /v2/ticker/btcusd
// ({symbol, open (24 hours ago), high, low, close}).
#include <algorithm>
#include <cctype>

#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Gemini final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    static const char* quotes[] = {"rlusd", "pyusd", "usdt", "usdc", "gusd", "dai", "usd", "eur", "gbp",
                                   "sgd",   "btc",   "eth",  "sol",  "fil",  "bch", "ltc"};
    auto doc = f.get("/v1/symbols");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "symbols"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal s) {
      std::string id = textOf(s);
      if (id.size() > 4 && id.compare(id.size() - 4, 4, "perp") == 0) return;
      for (const char* q : quotes) {
        std::string_view quote(q);
        if (id.size() <= quote.size() || id.compare(id.size() - quote.size(), quote.size(), quote) != 0) continue;
        Market m;
        std::string upper = id;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        m.alt = upper;  // the pricefeed's form
        if (makeMarket(m, id, id.substr(0, id.size() - quote.size()), quote)) out.push_back(std::move(m));
        break;
      }
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/v1/pricefeed");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "prices"); !ok) return fail(ok.error());
    Tickers out;
    doc->root().each([&](JVal p) {
      const Market* mk = m.byAlt(p["pair"].raw());
      if (!mk) return;
      Ticker t;
      t.last = p["price"].num();
      t.percentage = times100(p["percentChange24h"].num());
      out.insert_or_assign(mk->symbol, t);
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/v2/ticker/" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["close"].missing()) return badSymbol(market.symbol);
    TickerFields fields;
    fields.last = "close";
    fields.open = "open";
    fields.high = "high";
    fields.low = "low";
    fields.percentFromOpen = true;  // open is the price 24 hours ago
    return readTicker(doc->root(), fields);
  }
};

}  // namespace

std::unique_ptr<Adapter> makeGemini() { return std::make_unique<Gemini>(); }

}  // namespace tw::ex
