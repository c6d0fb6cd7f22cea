// BtcTurk v2. Markets: GET /api/v2/server/exchangeinfo ({"data":{"symbols":
// [{name "BTCTRY", status "TRADING", numerator "BTC", denominator "TRY"}]}}).
// Tickers: GET /api/v2/ticker[?pairSymbol=BTCTRY] ({"success":true,"data":
// [{pair, last, open (24 hours ago; an open of 0 reads as missing), high,
// low, volume, dailyPercent (percent)}]}).
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Btcturk final : public Adapter {
 public:
  Btcturk() {
    fields_.last = "last";
    fields_.open = "open";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "volume";
    fields_.percentage = "dailyPercent";
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/api/v2/server/exchangeinfo");
    if (!doc) return fail(doc.error());
    JVal list = dig(doc->root(), {"data", "symbols"});
    if (auto ok = expectArray(list, "symbols"); !ok) return fail(ok.error());
    std::vector<Market> out;
    list.each([&](JVal s) {
      if (!s["status"].is("TRADING")) return;
      Market m;
      if (makeMarket(m, textOf(s["name"]), textOf(s["numerator"]), textOf(s["denominator"]))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/api/v2/ticker");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root()["data"], "tickers"); !ok) return fail(ok.error());
    return collectTickers(doc->root()["data"], "pair", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/api/v2/ticker?pairSymbol=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["data"].at(0);
    if (!t.isObject()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    if (JVal ok = doc->root()["success"]; !ok.missing() && !ok.isTrue())
      return exchangeError(exchangeMessage(doc->root()));
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBtcturk() { return std::make_unique<Btcturk>(); }

}  // namespace tw::ex
