// Coinone public v2 (KRW markets). Markets and all tickers: GET
// /public/v2/ticker_new/KRW ({"result":"success","tickers":[{quote_currency,
// target_currency, first (24 hours ago), last, high, low, target_volume,
// quote_volume}]}); one market: GET /public/v2/ticker_new/KRW/BTC (the same
// with one ticker). Failures answer {"result":"error","error_code":"..."}.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

class Coinone final : public Adapter {
 public:
  Coinone() {
    fields_.last = "last";
    fields_.open = "first";
    fields_.high = "high";
    fields_.low = "low";
    fields_.baseVolume = "target_volume";
    fields_.quoteVolume = "quote_volume";
    fields_.percentFromOpen = true;
  }

  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/public/v2/ticker_new/KRW");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    doc->root()["tickers"].each([&](JVal t) {
      std::string quote = textOf(t["quote_currency"]), base = textOf(t["target_currency"]);
      Market m;
      if (makeMarket(m, quote + "/" + base, base, quote)) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override { return tickers(f, m, "/public/v2/ticker_new/KRW"); }

  Result<Ticker> one(Fetcher& f, const Markets& m, const Market& market) override {
    auto slash = market.id.find('/');
    auto got = tickers(f, m,
                       "/public/v2/ticker_new/" + urlEncode(market.id.substr(0, slash)) + "/" +
                           urlEncode(market.id.substr(slash + 1)));
    if (!got) return fail(got.error());
    auto it = got->find(market.symbol);
    if (it == got->end()) return badSymbol(market.symbol);
    return it->second;
  }

 private:
  Result<Tickers> tickers(Fetcher& f, const Markets& m, const std::string& path) {
    auto doc = get(f, path);
    if (!doc) return fail(doc.error());
    Tickers out;
    doc->root()["tickers"].each([&](JVal t) {
      std::string id = textOf(t["quote_currency"]) + "/" + textOf(t["target_currency"]);
      if (const Market* mk = m.byId(id)) out.insert_or_assign(mk->symbol, readTicker(t, fields_));
    });
    return out;
  }

  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal root = doc->root();
    if (!root["result"].is("success")) {
      std::string code = root["error_code"].str();
      return exchangeError(code.empty() ? exchangeMessage(root) : "error code " + code);
    }
    if (auto ok = expectArray(root["tickers"], "tickers"); !ok) return fail(ok.error());
    return doc;
  }
  TickerFields fields_;
};

}  // namespace

std::unique_ptr<Adapter> makeCoinone() { return std::make_unique<Coinone>(); }

}  // namespace tw::ex
