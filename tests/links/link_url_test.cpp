// The addresses behind the card's button: each target's form for every kind
// of quote, the escaping of odd symbols, and the user's own address pattern.
#include <gtest/gtest.h>

#include "links/link_targets.h"
#include "links/link_url.h"
#include "platform/url_escape.h"

namespace tw {
namespace {

Quote quote(std::string kind, std::string sym, std::string ex = "") {
  Quote q;
  q.Kind = std::move(kind);
  q.Sym = std::move(sym);
  q.Ex = std::move(ex);
  return q;
}

struct UrlCase {
  const char* what;
  Quote q;
  const char* want;  // "" for no address
};

void expectUrls(const char* target, const std::vector<UrlCase>& cases, const char* custom = "") {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(target) + ": " + c.what);
    EXPECT_EQ(linkURL(target, custom, c.q), c.want);
  }
}

TEST(LinkUrl, TradingViewChart) {
  expectUrls("tradingview",
             {
                 {"coin streamed from Binance", quote("crypto", "BTC", "Binance"),
                  "https://www.tradingview.com/chart/?symbol=BINANCE%3ABTCUSDT"},
                 {"coin streamed from Coinbase", quote("crypto", "BTC", "Coinbase"),
                  "https://www.tradingview.com/chart/?symbol=COINBASE%3ABTCUSD"},
                 {"coin before its first price", quote("crypto", "ETH"),
                  "https://www.tradingview.com/chart/?symbol=COINBASE%3AETHUSD"},
                 {"coin of a polled exchange", quote("crypto", "XRP", "Upbit"),
                  "https://www.tradingview.com/chart/?symbol=COINBASE%3AXRPUSD"},
                 {"quote without a kind", quote("", "DOGE"),
                  "https://www.tradingview.com/chart/?symbol=COINBASE%3ADOGEUSD"},
                 {"US stock, no exchange", quote("stock", "AAPL"),
                  "https://www.tradingview.com/chart/?symbol=NASDAQ%3AAAPL"},
                 {"US stock on NASDAQ", quote("stock", "AAPL", "NASDAQ"),
                  "https://www.tradingview.com/chart/?symbol=NASDAQ%3AAAPL"},
                 {"US stock on NYSE", quote("stock", "JPM", "NYSE"),
                  "https://www.tradingview.com/chart/?symbol=NYSE%3AJPM"},
                 {"US stock on AMEX", quote("stock", "SPY", "AMEX"),
                  "https://www.tradingview.com/chart/?symbol=AMEX%3ASPY"},
                 {"Korean stock", quote("stock", "005930", "KRX"),
                  "https://www.tradingview.com/chart/?symbol=KRX%3A005930"},
                 {"stock with a dotted class", quote("stock", "BRK.B", "NYSE"),
                  "https://www.tradingview.com/chart/?symbol=NYSE%3ABRK.B"},
                 {"index in the table", quote("index", "GOLD"),
                  "https://www.tradingview.com/chart/?symbol=COMEX%3AGC1%21"},
                 {"index KOSPI", quote("index", "KOSPI"), "https://www.tradingview.com/chart/?symbol=KRX%3AKOSPI"},
                 {"index NIKKEI", quote("index", "NIKKEI"), "https://www.tradingview.com/chart/?symbol=TVC%3ANI225"},
                 {"index outside the table", quote("index", "FTSE"), ""},
                 {"headline", quote("news", "h123"), ""},
             });
}

TEST(LinkUrl, CoinGeckoCoinPage) {
  expectUrls("coingecko", {
                              {"BTC", quote("crypto", "BTC"), "https://www.coingecko.com/en/coins/bitcoin"},
                              {"AVAX", quote("crypto", "AVAX", "Binance"),
                               "https://www.coingecko.com/en/coins/avalanche-2"},
                              {"BNB", quote("crypto", "BNB"), "https://www.coingecko.com/en/coins/binancecoin"},
                              {"coin outside the table", quote("crypto", "PEPE"), ""},
                              {"lower case is not the table's", quote("crypto", "btc"), ""},
                          });
}

TEST(LinkUrl, TheExchangesTradePage) {
  expectUrls("exchange", {
                             {"Binance", quote("crypto", "SOL", "Binance"), "https://www.binance.com/en/trade/SOL_USDT"},
                             {"Coinbase", quote("crypto", "SOL", "Coinbase"),
                              "https://www.coinbase.com/advanced-trade/spot/SOL-USD"},
                             {"any other exchange", quote("crypto", "SOL", "Kraken"),
                              "https://www.coinbase.com/advanced-trade/spot/SOL-USD"},
                             // A deck code's symbol carrying browser options stays in its segment.
                             {"quotes and spaces", quote("crypto", "BTC\" --incognito --user-data-dir=evil \"x", "Coinbase"),
                              "https://www.coinbase.com/advanced-trade/spot/"
                              "BTC%22%20--incognito%20--user-data-dir=evil%20%22x-USD"},
                             {"a path and a query", quote("crypto", "A/../B?c#d", "Binance"),
                              "https://www.binance.com/en/trade/A%2F..%2FB%3Fc%23d_USDT"},
                             {"a line end", quote("crypto", "X\nY", "Binance"), "https://www.binance.com/en/trade/X%0AY_USDT"},
                         });
}

TEST(LinkUrl, YahooFinanceQuotePage) {
  expectUrls("yahoo", {
                          {"Korean stock", quote("stock", "005930", "KRX"), "https://finance.yahoo.com/quote/005930.KS"},
                          {"US stock", quote("stock", "AAPL", "NASDAQ"), "https://finance.yahoo.com/quote/AAPL"},
                          {"index by its Yahoo symbol", quote("index", "SPX"), "https://finance.yahoo.com/quote/%5EGSPC"},
                          {"index whose Yahoo symbol has =", quote("index", "GOLD"), "https://finance.yahoo.com/quote/GC=F"},
                          {"index outside the table", quote("index", "FTSE"), "https://finance.yahoo.com/quote/FTSE"},
                          {"odd stock symbol stays in its segment", quote("stock", "A/B?c#d", "NYSE"),
                           "https://finance.yahoo.com/quote/A%2FB%3Fc%23d"},
                          {"odd Korean stock symbol too", quote("stock", "005930\" --kiosk \"/x", "KRX"),
                           "https://finance.yahoo.com/quote/005930%22%20--kiosk%20%22%2Fx.KS"},
                      });
}

TEST(LinkUrl, TargetsWithoutAnAddress) {
  for (const char* target : {"hts", "", "nonsense", "TradingView"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(linkURL(target, "https://example.com/{SYM}", quote("crypto", "BTC")), "");
  }
}

TEST(LinkUrl, MyOwnAddress) {
  struct {
    const char* pattern;
    const char* sym;
    const char* want;
  } cases[] = {
      {"https://example.com/{SYM}", "BTC", "https://example.com/BTC"},
      {"https://example.com/{sym}/chart?c={sym}", "BTC", "https://example.com/btc/chart?c=btc"},
      {"https://example.com/{SYM}-{sym}", "ETH", "https://example.com/ETH-eth"},
      {"https://example.com/markets", "BTC", "https://example.com/markets"},
      {"HTTP://Example.com/{SYM}", "BTC", "HTTP://Example.com/BTC"},
      {"http://127.0.0.1:8080/q/{SYM}", "005930", "http://127.0.0.1:8080/q/005930"},
      // Only the exact placeholders: the rest is as typed, but for white
      // space and control characters, which go escaped.
      {"https://example.com/{Sym}/{ SYM }", "BTC", "https://example.com/{Sym}/{%20SYM%20}"},
      {"https://example.com/a b\tc\n\u00A0{SYM}\u3000", "BTC", "https://example.com/a%20b%09c%0A%C2%A0BTC%E3%80%80"},
      // The symbol cannot leave its segment or start a query or fragment.
      {"https://example.com/{SYM}", "A/B?x=1#y", "https://example.com/A%2FB%3Fx=1%23y"},
      {"https://example.com/{SYM}", "^GSPC", "https://example.com/%5EGSPC"},
      {"https://example.com/{sym}", "BRK B", "https://example.com/brk%20b"},
      {"https://example.com/{SYM}", "스톡", "https://example.com/%EC%8A%A4%ED%86%A1"},
      // A symbol holding a placeholder is put in once, not read again.
      {"https://example.com/{SYM}", "{sym}", "https://example.com/%7Bsym%7D"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.pattern + std::string(" with ") + c.sym);
    EXPECT_EQ(linkURL("custom", c.pattern, quote("crypto", c.sym)), c.want);
  }
}

TEST(LinkUrl, MyOwnAddressThatIsNoWebAddressIsRefused) {
  struct {
    const char* pattern;
    const char* sym;
  } cases[] = {
      {"", "BTC"},
      {"file:///home/me/{SYM}.html", "BTC"},
      {"javascript:alert('{SYM}')", "BTC"},
      {"{SYM}", "https://evil.example/"},
      {"{sym}", "HTTPS:"},
      {"ftp://example.com/{SYM}", "BTC"},
      {"https://", "BTC"},
      {"https:{SYM}", "//evil.example"},
      {"example.com/{SYM}", "BTC"},
      {"  https://example.com/{SYM}", "BTC"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.pattern + std::string(" with ") + c.sym);
    EXPECT_EQ(linkURL("custom", c.pattern, quote("crypto", c.sym)), "");
  }
}

TEST(LinkUrl, LinkForPicksTheSettingsOfTheKind) {
  LinkSettings s;
  s.crypto = "coingecko", s.cryptoURL = "c";
  s.index = "yahoo", s.indexURL = "i";
  s.stock = "custom", s.stockURL = "s";
  struct {
    const char* kind;
    const char* target;
    const char* custom;
  } cases[] = {
      {"crypto", "coingecko", "c"}, {"index", "yahoo", "i"}, {"stock", "custom", "s"},
      {"", "coingecko", "c"},       {"news", "coingecko", "c"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.kind);
    LinkChoice got = linkFor(s, c.kind);
    EXPECT_EQ(got.target, c.target);
    EXPECT_EQ(got.custom, c.custom);
  }
}

TEST(UrlEscape, QueryValueAndPathSegment) {
  struct {
    const char* text;
    const char* query;
    const char* segment;
  } cases[] = {
      {"AZaz09-_.~", "AZaz09-_.~", "AZaz09-_.~"},
      {"NASDAQ:AAPL", "NASDAQ%3AAAPL", "NASDAQ:AAPL"},
      {"GC1!", "GC1%21", "GC1%21"},
      {"^GSPC", "%5EGSPC", "%5EGSPC"},
      {"GC=F", "GC%3DF", "GC=F"},
      {"a b", "a+b", "a%20b"},
      {"a/b?c#d;e,f", "a%2Fb%3Fc%23d%3Be%2Cf", "a%2Fb%3Fc%23d%3Be%2Cf"},
      {"$&+@", "%24%26%2B%40", "$&+@"},
      {"%41", "%2541", "%2541"},
      {"\"<>\\", "%22%3C%3E%5C", "%22%3C%3E%5C"},
      {"é", "%C3%A9", "%C3%A9"},
      {"", "", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(escapeQueryValue(c.text), c.query);
    EXPECT_EQ(escapePathSegment(c.text), c.segment);
  }
  // Control bytes and NUL are escaped too.
  EXPECT_EQ(escapePathSegment(std::string("a\0\n", 3)), "a%00%0A");
}

TEST(LinkTargets, TheTableAsThePagesGetIt) {
  Json want = Json::parse(R"({
    "crypto": [["tradingview", "TradingView chart"], ["coingecko", "CoinGecko"],
               ["exchange", "The exchange's trade page"], ["custom", "My own address"],
               ["hts", "My HTS / trading program"]],
    "index": [["tradingview", "TradingView chart"], ["yahoo", "Yahoo Finance"],
              ["custom", "My own address"], ["hts", "My HTS / trading program"]],
    "stock": [["tradingview", "TradingView chart"], ["yahoo", "Yahoo Finance"],
              ["custom", "My own address"], ["hts", "My HTS / trading program"]]
  })");
  EXPECT_EQ(linkTargetsJson(), want);
  EXPECT_EQ(linkTargetsJson().dump().substr(0, 10), R"({"crypto":)") << "the kinds in their order";
}

}  // namespace
}  // namespace tw
