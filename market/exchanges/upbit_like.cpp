// Upbit, and Bithumb's v1 interface which answers in the same form. Markets:
// GET /v1/market/all ([{market "KRW-BTC" (quote first), korean_name,
// english_name}]). Tickers: GET /v1/ticker?markets=KRW-BTC,KRW-ETH (the
// markets are required, also for every market; the list is split over as
// few requests as keep each address short) ([{market, trade_price, opening_price,
// high_price, low_price, acc_trade_volume_24h, acc_trade_price_24h,
// signed_change_rate (a fraction)}]). Open, high and low are those of the
// exchange's day (from 00:00 KST) and the change is against the previous
// day's close, as both exchanges show them.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class UpbitLike final : public Adapter {
 public:
  UpbitLike() {
    fields_.last = "trade_price";
    fields_.open = "opening_price";
    fields_.high = "high_price";
    fields_.low = "low_price";
    fields_.baseVolume = "acc_trade_volume_24h";
    fields_.quoteVolume = "acc_trade_price_24h";
    fields_.percentage = "signed_change_rate";
    fields_.percentScale = 100;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/v1/market/all");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "markets"); !ok) return fail(ok.error());
    std::vector<Market> out;
    doc->root().each([&](JVal p) {
      std::string id = textOf(p["market"]);
      auto dash = id.find('-');
      if (dash == std::string::npos) return;
      Market m;
      if (makeMarket(m, id, id.substr(dash + 1), id.substr(0, dash))) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    std::vector<const Market*> every;
    for (const auto& mk : m.list()) every.push_back(&mk);
    return request(f, m, every);
  }

  Result<Tickers> some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted) override {
    auto got = request(f, m, wanted);
    if (!got) return got;
    return keepOnly(std::move(*got), wanted);
  }

  Result<Ticker> one(Fetcher& f, const Markets& m, const Market& market) override {
    auto got = some(f, m, {&market});
    if (!got) return fail(got.error());
    auto it = got->find(market.symbol);
    if (it == got->end()) return badSymbol(market.symbol);
    return it->second;
  }

 private:
  // The tickers of these markets, in as few requests naming them as the address length allows.
  Result<Tickers> request(Fetcher& f, const Markets& m, const std::vector<const Market*>& markets) {
    std::vector<std::string> ids;
    for (const Market* w : markets) ids.push_back(urlEncode(w->id));
    return fetchEach(f.listPaths("/v1/ticker?markets=", ids, ","), [&](const std::string& path) -> Result<Tickers> {
      auto doc = f.get(path);
      if (!doc) return fail(doc.error());
      if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
      return collectTickers(doc->root(), "market", m, fields_);
    });
  }

  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeUpbit() { return std::make_unique<UpbitLike>(); }
std::unique_ptr<Adapter> makeBithumb() { return std::make_unique<UpbitLike>(); }

}  // namespace tw::ex
