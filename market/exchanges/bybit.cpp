// Bybit v5, spot category. Markets: GET /v5/market/instruments-info?category=spot
// ({"retCode":0,"result":{"list":[{symbol, baseCoin, quoteCoin, status "Trading"}]}}).
// Tickers: GET /v5/market/tickers?category=spot[&symbol=BTCUSDT]; each
// {symbol, lastPrice, prevPrice24h, highPrice24h, lowPrice24h, volume24h,
// turnover24h, price24hPcnt (a fraction)}.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bybit final : public Adapter {
 public:
  Bybit() {
    fields_.last = "lastPrice";
    fields_.open = "prevPrice24h";  // the price 24 hours ago
    fields_.high = "highPrice24h";
    fields_.low = "lowPrice24h";
    fields_.baseVolume = "volume24h";
    fields_.quoteVolume = "turnover24h";
    fields_.percentage = "price24hPcnt";
    fields_.percentScale = 100;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/v5/market/instruments-info?category=spot");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    dig(doc->root(), {"result", "list"}).each([&](JVal s) {
      if (!s["status"].is("Trading")) return;
      Market m;
      if (makeMarket(m, textOf(s["symbol"]), textOf(s["baseCoin"]), textOf(s["quoteCoin"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/v5/market/tickers?category=spot");
    if (!doc) return fail(doc.error());
    return collectTickers(dig(doc->root(), {"result", "list"}), "symbol", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/v5/market/tickers?category=spot&symbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = dig(doc->root(), {"result", "list"}).at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (!root["retCode"].isNumber() || root["retCode"].num().value_or(-1) != 0) return exchangeError(exchangeMessage(root));
    if (auto ok = expectArray(dig(root, {"result", "list"}), "list"); !ok) return fail(ok.error());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBybit() { return std::make_unique<Bybit>(); }

}  // namespace tw::ex
