// Coincheck. Markets: GET /api/exchange_status ({"exchange_status":[{pair
// "btc_jpy", status "available", availability}]}). One market:
// GET /api/ticker?pair=btc_jpy ({last, bid, ask, high, low, volume (24 hours),
// timestamp}). There is no list of tickers: a list request is "NotSupported"
// and all tickers are fetched one pair after another.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Coincheck final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/api/exchange_status");
    if (!doc) return fail(doc.error());
    JVal list = doc->root()["exchange_status"];
    if (auto ok = expectArray(list, "exchange status"); !ok) return fail(ok.error());
    std::vector<Market> out;
    list.each([&](JVal p) {
      if (!p["status"].is("available")) return;
      std::string id = textOf(p["pair"]);
      auto us = id.find('_');
      if (us == std::string::npos) return;
      Market m;
      if (makeMarket(m, id, id.substr(0, us), id.substr(us + 1))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    std::vector<const Market*> every;
    for (const auto& mk : m.list()) every.push_back(&mk);
    return oneByOne(*this, f, m, every);
  }

  Result<Tickers> some(Fetcher&, const Markets&, const std::vector<const Market*>&) override {
    return notSupported("coincheck serves one ticker per request");
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/api/ticker?pair=" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    JVal t = doc->root();
    if (!t.isObject() || t["last"].missing()) {
      std::string msg = exchangeMessage(t);
      return msg.empty() ? badSymbol(market.symbol) : exchangeError(msg);
    }
    TickerFields fields;
    fields.last = "last";
    fields.high = "high";
    fields.low = "low";
    fields.baseVolume = "volume";
    return readTicker(t, fields);
  }
};

}  // namespace

std::unique_ptr<Adapter> makeCoincheck() { return std::make_unique<Coincheck>(); }

}  // namespace tw::ex
