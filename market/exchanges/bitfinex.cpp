// Bitfinex v2 (public host). Markets: GET /v2/conf/pub:list:pair:exchange
// ([["BTCUSD","ETHBTC","DUSK:USD",...]]; derivatives are listed elsewhere).
// Tickers: GET /v2/tickers?symbols=ALL or ?symbols=tBTCUSD,tETHUSD (arrays
// [SYMBOL, BID, BID_SIZE, ASK, ASK_SIZE, DAILY_CHANGE, DAILY_CHANGE_RELATIVE,
// LAST_PRICE, VOLUME, HIGH, LOW]; funding rows start with "f" and are
// ignored); one market: GET /v2/ticker/tBTCUSD (the same array without SYMBOL).
// Errors come as ["error", code, "text"].
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

// Bitfinex's own short codes.
const std::unordered_map<std::string, std::string>& bitfinexAliases() {
  static const std::unordered_map<std::string, std::string> table = {
      {"UST", "USDT"}, {"UDC", "USDC"}, {"DSH", "DASH"}, {"IOT", "IOTA"}, {"QTM", "QTUM"},
      {"ALG", "ALGO"}, {"ATO", "ATOM"}, {"MNA", "MANA"}, {"EUT", "EURT"}, {"AMP", "AMPL"},
  };
  return table;
}

class Bitfinex final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/v2/conf/pub:list:pair:exchange");
    if (!doc) return fail(doc.error());
    JVal list = doc->root().at(0);
    if (auto ok = expectArray(list, "pair list"); !ok) return fail(ok.error());
    std::vector<Market> out;
    list.each([&](JVal p) {
      std::string pair = textOf(p);
      if (pair.rfind("TEST", 0) == 0) return;  // test markets
      std::string base, quote;
      if (auto colon = pair.find(':'); colon != std::string::npos) {
        base = pair.substr(0, colon);
        quote = pair.substr(colon + 1);
      } else if (pair.size() == 6) {
        base = pair.substr(0, 3);
        quote = pair.substr(3);
      } else {
        return;
      }
      Market m;
      if (makeMarket(m, "t" + pair, base, quote, &bitfinexAliases())) out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override { return list(f, m, "/v2/tickers?symbols=ALL"); }

  Result<Tickers> some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted) override {
    std::vector<std::string> ids;
    for (const Market* w : wanted) ids.push_back(urlEncode(w->id));
    auto got = fetchEach(f.listPaths("/v2/tickers?symbols=", ids, ","),
                         [&](const std::string& path) { return list(f, m, path); });
    if (!got) return got;
    return keepOnly(std::move(*got), wanted);
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = get(f, "/v2/ticker/" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    if (doc->root().size() < 10) return badSymbol(market.symbol);
    return read(doc->root(), 0);
  }

 private:
  Result<Tickers> list(Fetcher& f, const Markets& m, const std::string& path) {
    auto doc = get(f, path);
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "tickers"); !ok) return fail(ok.error());
    Tickers out;
    doc->root().each([&](JVal row) {
      if (row.size() < 11) return;
      if (const Market* mk = m.byId(row.at(0).raw())) out.insert_or_assign(mk->symbol, read(row, 1));
    });
    return out;
  }

  // Reads the figures of a ticker array whose BID is at index first.
  static Ticker read(const JVal& row, size_t first) {
    Ticker t;
    auto at = [&](size_t i) { return row.at(first + i).num(); };
    auto change = at(4);
    t.percentage = times100(at(5));
    t.last = at(6);
    t.baseVolume = at(7);
    t.high = at(8);
    t.low = at(9);
    // DAILY_CHANGE is the change of the last price over the same 24 hours.
    if (t.last && change) t.open = *t.last - *change;
    return t;
  }

  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    if (doc->root().at(0).is("error")) return exchangeError(exchangeMessage(doc->root()));
    return doc;
  }
};

}  // namespace

std::unique_ptr<Adapter> makeBitfinex() { return std::make_unique<Bitfinex>(); }

}  // namespace tw::ex
