// Bitget v2 spot. Markets: GET /api/v2/spot/public/symbols
// ({"code":"00000","data":[{symbol, baseCoin, quoteCoin, status "online"}]}).
// Tickers: GET /api/v2/spot/market/tickers[?symbol=BTCUSDT]; each {symbol,
// lastPr, open (24 hours ago), high24h, low24h, baseVolume, quoteVolume,
// change24h (a fraction)}.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bitget final : public Adapter {
 public:
  Bitget() {
    fields_.last = "lastPr";
    fields_.open = "open";
    fields_.high = "high24h";
    fields_.low = "low24h";
    fields_.baseVolume = "baseVolume";
    fields_.quoteVolume = "quoteVolume";
    fields_.percentage = "change24h";
    fields_.percentScale = 100;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/api/v2/spot/public/symbols");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    doc->root()["data"].each([&](JVal s) {
      if (!s["status"].is("online")) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["baseCoin"]), textOf(s["quoteCoin"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/api/v2/spot/market/tickers");
    if (!doc) return fail(doc.error());
    return collectTickers(doc->root()["data"], "symbol", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/api/v2/spot/market/tickers?symbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["data"].at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (!root["code"].is("00000")) return exchangeError(exchangeMessage(root));
    if (auto ok = expectArray(root["data"], "data"); !ok) return fail(ok.error());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBitget() { return std::make_unique<Bitget>(); }

}  // namespace tw::ex
