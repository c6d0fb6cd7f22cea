// Gemini. Markets: GET /v1/symbols (["btcusd","ethbtc","btcgusdperp",...]);
// the symbol joins base and quote without a separator (see splitGeminiSymbols);
// perpetuals end in "perp" and are left out. All tickers: GET /v1/pricefeed
// ([{pair "BTCUSD", price, percentChange24h (a fraction)}]) — one request for
// every market, though without open, high, low or volume. One market:
// GET /v2/ticker/btcusd ({symbol, open (24 hours ago), high, low, close}).
#include <algorithm>
#include <cctype>
#include <set>

#include "market/exchanges/adapter.h"

namespace tw::ex {
namespace {

// The currencies Gemini quotes in, as its symbols end in them.
constexpr std::string_view kQuotes[] = {"rlusd", "pyusd", "usdt", "usdc", "gusd", "dai", "usd", "eur",
                                        "gbp",   "sgd",   "btc",  "eth",  "sol",  "fil", "bch", "ltc"};

}  // namespace

// Splits Gemini's joined symbols into base and quote by the currencies the
// exchange itself lists. A symbol may end in more than one quote ("paxgusd":
// gusd or usd); the longest is taken only when the base it leaves is a known
// currency (btcgusd is BTC/GUSD because BTC is listed, paxgusd is PAXG/USD
// because PAX is not), otherwise the next one whose base is known, and when no
// base is known the shortest quote (the longest base). Known currencies are the
// quotes and the bases of symbols that split only one way. Returns (id, base,
// quote) in the order given.
std::vector<std::array<std::string, 3>> splitGeminiSymbols(const std::vector<std::string>& ids) {
  struct Pending {
    std::string id;
    std::vector<std::string_view> quotes;  // longest first
    std::string_view chosen;
  };
  std::vector<Pending> all;
  std::set<std::string, std::less<>> known(std::begin(kQuotes), std::end(kQuotes));
  for (const auto& id : ids) {
    Pending p{id, {}, {}};
    for (std::string_view q : kQuotes)
      if (id.size() > q.size() && std::string_view(id).substr(id.size() - q.size()) == q) p.quotes.push_back(q);
    std::sort(p.quotes.begin(), p.quotes.end(), [](auto a, auto b) { return a.size() > b.size(); });
    if (p.quotes.size() == 1) {
      p.chosen = p.quotes[0];
      known.insert(id.substr(0, id.size() - p.chosen.size()));
    }
    all.push_back(std::move(p));
  }
  auto baseOf = [](const Pending& p, std::string_view q) { return std::string_view(p.id).substr(0, p.id.size() - q.size()); };
  for (auto& p : all) {
    if (!p.chosen.empty()) continue;
    for (std::string_view q : p.quotes) {
      if (known.count(baseOf(p, q))) {
        p.chosen = q;
        break;
      }
    }
  }
  std::vector<std::array<std::string, 3>> out;
  for (auto& p : all) {
    if (p.quotes.empty()) continue;
    if (p.chosen.empty()) p.chosen = p.quotes.back();
    out.push_back({p.id, std::string(baseOf(p, p.chosen)), std::string(p.chosen)});
  }
  return out;
}

namespace {

class Gemini final : public Adapter {
 public:
  Result<std::vector<Market>> markets(Fetcher& f) override {
    auto doc = f.get("/v1/symbols");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "symbols"); !ok) return fail(ok.error());
    std::vector<std::string> ids;
    doc->root().each([&](JVal s) {
      std::string id = textOf(s);  // lower case as listed; folded so the quotes always match
      std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
      if (id.size() > 4 && id.compare(id.size() - 4, 4, "perp") == 0) return;
      ids.push_back(std::move(id));
    });
    std::vector<Market> out;
    for (auto& [id, base, quote] : splitGeminiSymbols(ids)) {
      Market m;
      std::string upper = id;
      std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
      m.alt = upper;  // the pricefeed's form
      if (makeMarket(m, id, base, quote)) out.push_back(std::move(m));
    }
    return out;
  }

  Result<Tickers> all(Fetcher& f, const Markets& m) override {
    auto doc = f.get("/v1/pricefeed");
    if (!doc) return fail(doc.error());
    if (auto ok = expectArray(doc->root(), "prices"); !ok) return fail(ok.error());
    Tickers out;
    doc->root().each([&](JVal p) {
      const Market* mk = m.byAlt(p["pair"].raw());
      if (!mk) return;
      Ticker t;
      t.last = p["price"].num();
      t.percentage = times100(p["percentChange24h"].num());
      out.insert_or_assign(mk->symbol, t);
    });
    return out;
  }

  Result<Ticker> one(Fetcher& f, const Markets&, const Market& market) override {
    auto doc = f.get("/v2/ticker/" + urlEncode(market.id));
    if (!doc) return fail(doc.error());
    if (!doc->root().isObject() || doc->root()["close"].missing()) return badSymbol(market.symbol);
    TickerFields fields;
    fields.last = "close";
    fields.open = "open";
    fields.high = "high";
    fields.low = "low";
    fields.percentFromOpen = true;  // open is the price 24 hours ago
    return readTicker(doc->root(), fields);
  }
};

}  // namespace

std::unique_ptr<Adapter> makeGemini() { return std::make_unique<Gemini>(); }

}  // namespace tw::ex
