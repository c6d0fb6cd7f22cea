// bitbank public API. Markets and all tickers: GET /tickers ({"success":1,
// "data":[{pair "btc_jpy", last, open (24 hours ago), high, low, vol}]}); one
// market: GET /btc_jpy/ticker ({"success":1,"data":{same fields}}). Failures
// answer {"success":0,"data":{"code":n}}.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Bitbank final : public Adapter {
 public:
  Bitbank() {
    fields_.last = "last";
    fields_.open = "open";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "vol";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/tickers");
    if (!doc) return fail(doc.error());
    JVal list = doc->root()["data"];
    if (auto ok = expectArray(list, "tickers"); !ok) return fail(ok.error());
    std::vector<Market> out;
    list.each([&](JVal t) {
      std::string id = textOf(t["pair"]);
      auto us = id.find('_');
      if (us == std::string::npos) return;
      Market m;
      if (makeMarket(m, id, id.substr(0, us), id.substr(us + 1))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = get(f, "/tickers");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root()["data"], "tickers"); !ok) return fail(ok.error());
    return collectTickers(doc->root()["data"], "pair", m, fields_);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/" + urlEncode(market.id) + "/ticker");
    if (!doc) return fail(doc.error());
    JVal t = doc->root()["data"];
    if (!t.isObject() || t["last"].missing()) return badSymbol(market.symbol);
    return readTicker(t, fields_);
  }

 private:
  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (root["success"].num().value_or(0) != 1) return exchangeError("error code " + dig(root, {"data", "code"}).str());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeBitbank() { return std::make_unique<Bitbank>(); }

}  // namespace tw::ex
