// Mercado Bitcoin API v4. Markets: GET /api/v4/symbols (columns:
// {"symbol":["BTC-BRL",...],"base-currency":["BTC",...],"currency":["BRL",...],
// "exchange-traded":[true,...]}). Tickers: GET /api/v4/tickers?symbols=BTC-BRL,ETH-BRL
// ([{pair, last, open (24 hours ago), high, low, vol (base units)}]); the
// symbols are required, so all tickers take as few requests naming the
// markets as keep each address short.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Mercado final : public Adapter {
 public:
  Mercado() {
    fields_.last = "last";
    fields_.open = "open";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "vol";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/api/v4/symbols");
    if (!doc) return fail(doc.error());
    JVal root = doc->root();
    JVal ids = root["symbol"], bases = root["base-currency"], quotes = root["currency"], traded = root["exchange-traded"];
    if (auto ok = expectArray(ids, "symbols"); !ok) return fail(ok.error());
    std::vector<Market> out;
    size_t i = 0;
    ids.each([&](JVal id) {
      size_t k = i++;
      if (JVal t = traded.at(k); !t.missing() && !t.isTrue()) return;
      Market m;
      if (makeMarket(m, textOf(id), textOf(bases.at(k)), textOf(quotes.at(k)))) out.push_back(std::move(m));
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
    return fetchEach(f.listPaths("/api/v4/tickers?symbols=", ids, ","), [&](const std::string& path) -> Result<Tickers> {
      auto doc = f.get(path);
      if (!doc) return fail(doc.error());
      if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
      return collectTickers(doc->root(), "pair", m, fields_);
    });
  }

  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeMercado() { return std::make_unique<Mercado>(); }

}  // namespace tw::ex
