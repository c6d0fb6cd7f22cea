// Kraken. Markets: GET /0/public/AssetPairs ({"error":[],"result":{"XXBTZUSD":
// {altname "XBTUSD", wsname "XBT/USD", base "XXBT", quote "ZUSD", status}}};
// dark-pool pairs have no wsname). Tickers: GET /0/public/Ticker (all pairs)
// or ?pair=XXBTZUSD,XETHZUSD ({"result":{"XXBTZUSD":{c [last, lot],
// v [today, 24 h], p [vwap today, vwap 24 h], h [..], l [..], o (today's
// opening price)}}}); the change is derived from today's open. Errors come in
// the "error" array with HTTP 200.
#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

const std::unordered_map<std::string, std::string>& krakenAliases() {
  static const std::unordered_map<std::string, std::string> table = {{"XDG", "DOGE"}};
  return table;
}

class Kraken final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = get(f, "/0/public/AssetPairs");
    if (!doc) return fail(doc.error());
    std::vector<Market> out;
    doc->root()["result"].members([&](std::string_view key, JVal p) {
      std::string ws = textOf(p["wsname"]);
      auto slash = ws.find('/');
      if (slash == std::string::npos) return;
      if (JVal status = p["status"]; !status.missing() && !status.is("online")) return;
      Market m;
      m.alt = textOf(p["altname"]);
      if (makeMarket(m, std::string(key), ws.substr(0, slash), ws.substr(slash + 1), &krakenAliases()))
        out.push_back(std::move(m));
    });
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override { return tickers(f, m, "/0/public/Ticker"); }

  Result<Tickers> some(Fetcher& f, const Markets& m, const std::vector<const Market*>& wanted) override {
    std::vector<std::string> ids;
    for (const Market* w : wanted) ids.push_back(urlEncode(w->id));
    auto got = fetchEach(f.listPaths("/0/public/Ticker?pair=", ids, ","),
                         [&](const std::string& path) { return tickers(f, m, path); });
    if (!got) return got;
    return keepOnly(std::move(*got), wanted);
  }

  Result<Ticker> one(Fetcher& f, const Markets& m, const Market& market) override {
    auto got = tickers(f, m, "/0/public/Ticker?pair=" + urlEncode(market.id));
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
    doc->root()["result"].members([&](std::string_view key, JVal t) {
      const Market* mk = m.byId(key);
      if (!mk) mk = m.byAlt(key);
      if (mk) out.insert_or_assign(mk->symbol, read(t));
    });
    return out;
  }

  static Ticker read(const JVal& t) {
    Ticker out;
    out.last = t["c"].at(0).num();
    out.high = t["h"].at(1).num();
    out.low = t["l"].at(1).num();
    out.baseVolume = t["v"].at(1).num();
    // The 24-hour volume times its volume-weighted average price is the traded quote amount.
    out.quoteVolume = product(out.baseVolume, t["p"].at(1).num());
    // Kraken gives no 24-hour change; its open is today's (since 00:00 UTC), so
    // the change is the day's, as other exchanges report their own day.
    out.open = positive(t["o"].num());
    out.percentage = changeFromOpen(out.open, out.last);
    return out;
  }

  static Result<JsonDoc> get(Fetcher& f, const std::string& path) {
    auto doc = f.get(path);
    if (!doc) return doc;
    JVal errors = doc->root()["error"];
    if (errors.size() > 0) return exchangeError(exchangeMessage(errors));
    if (!doc->root()["result"].isObject()) return badResponse("no result in the answer");
    return doc;
  }
};

}  // namespace

std::unique_ptr<Adapter> makeKraken() { return std::make_unique<Kraken>(); }

}  // namespace tw::ex
