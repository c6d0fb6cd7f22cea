// The card button's label and what pressing it does, on the fake platform.
#include "links_fixture.h"

namespace tw {
namespace {

struct Links : test::LinksFixture {};

TEST_F(Links, LabelFollowsTheTargetOfTheQuotesKind) {
  addQuote("crypto", "BTC", "Coinbase");
  addQuote("index", "SPX");
  addQuote("stock", "AAPL", "NASDAQ");
  addQuote("news", "n1");
  struct {
    const char* what;
    const char* sym;
    LinkSettings s;
    const char* want;
  } cases[] = {
      {"default for a coin", "BTC", {}, "Open TradingView chart ↗"},
      {"CoinGecko", "BTC", {.crypto = "coingecko"}, "Open CoinGecko ↗"},
      {"the exchange's page, capital T", "BTC", {.crypto = "exchange"}, "Open The exchange's trade page ↗"},
      {"Yahoo for an index", "SPX", {.index = "yahoo"}, "Open Yahoo Finance ↗"},
      {"a target the kind does not offer", "BTC", {.crypto = "yahoo"}, ""},
      {"an unknown target", "AAPL", {.stock = "bloomberg"}, ""},
      {"my own address", "AAPL", {.stock = "custom", .stockURL = "https://x.test/{SYM}"}, "Open my page ↗"},
      {"my own address, empty", "AAPL", {.stock = "custom"}, ""},
      {"my own address that is no web address", "AAPL", {.stock = "custom", .stockURL = "ftp://x"}, "Open my page ↗"},
      {"trading program chosen", "SPX", {.index = "hts", .htsPath = "C:\\HTS\\hero4.exe"}, "Open in hero4 →"},
      {"trading program on Linux", "BTC", {.crypto = "hts", .htsPath = "/opt/hero/hero4"}, "Open in hero4 →"},
      {"trading program not chosen", "BTC", {.crypto = "hts"}, ""},
      {"a symbol without a quote follows the crypto setting", "ZZZ", {.crypto = "hts", .htsPath = "/x/y.sh"},
       "Open in y →"},
      {"but has no kind to find a label under", "ZZZ", {}, ""},
      {"a headline", "n1", {}, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(m);
      settings = c.s;
    }
    EXPECT_EQ(linkLabel(deps(), c.sym), c.want);
  }
}

TEST_F(Links, OpeningFollowsTheLinkAndClosesTheCard) {
  addQuote("crypto", "BTC", "Binance");
  openLink(deps(), "BTC");
  EXPECT_EQ(fake.shell->openedURLs(), std::vector<std::string>{"https://www.tradingview.com/chart/?symbol=BINANCE%3ABTCUSDT"});
  EXPECT_EQ(cardClosed, 1);
  EXPECT_TRUE(fake.shell->clipboard().empty());
  EXPECT_TRUE(fake.os->started().empty());
}

TEST_F(Links, NothingToOpenStillClosesTheCard) {
  addQuote("crypto", "PEPE");
  addQuote("index", "FTSE");
  struct {
    const char* sym;
    LinkSettings s;
  } cases[] = {
      {"PEPE", {.crypto = "coingecko"}},                              // labelled, but outside the coin table
      {"FTSE", {}},                                                    // an index TradingView has no symbol for
      {"PEPE", {.crypto = "custom"}},                                  // no address typed
      {"PEPE", {.crypto = "custom", .cryptoURL = "file:///{SYM}"}},   // not a web address
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.sym);
    {
      std::lock_guard lock(m);
      settings = c.s;
    }
    int before = cardClosed;
    openLink(deps(), c.sym);
    EXPECT_EQ(cardClosed, before + 1);
  }
  EXPECT_TRUE(fake.shell->openedURLs().empty());
}

TEST_F(Links, MyOwnAddressOpensWithTheSymbolPutIn) {
  addQuote("stock", "005930", "KRX");
  settings.stock = "custom";
  settings.stockURL = "https://broker.test/quote/{SYM}?lang=ko&s={sym}";
  openLink(deps(), "005930");
  EXPECT_EQ(fake.shell->openedURLs(),
            std::vector<std::string>{"https://broker.test/quote/005930?lang=ko&s=005930"});
}

TEST_F(Links, TradingProgramNotChosenDoesNothingAndKeepsTheCard) {
  addQuote("crypto", "BTC");
  settings.crypto = "hts";
  openLink(deps(), "BTC");
  EXPECT_EQ(cardClosed, 0);
  EXPECT_TRUE(fake.shell->clipboard().empty());
  EXPECT_TRUE(fake.os->started().empty());
  EXPECT_TRUE(fake.shell->events().empty());
  EXPECT_TRUE(fake.shell->openedURLs().empty());
}

TEST_F(Links, TradingProgramGetsTheSymbolOfTheQuote) {
  addQuote("index", "SPX");
  settings.index = "hts";
  settings.htsPath = "/opt/hero/hero4.bin";
  openLink(deps(), "SPX");
  EXPECT_EQ(fake.shell->clipboard(), "SPX");
  EXPECT_EQ(cardClosed, 1);
  ASSERT_EQ(fake.os->started().size(), 1u);
  EXPECT_EQ(fake.os->started()[0].path, "/opt/hero/hero4.bin");
  EXPECT_TRUE(fake.os->started()[0].args.empty());
  EXPECT_EQ(sentTexts(), std::vector<std::string>{"SPX copied — paste it in hero4"});
  EXPECT_TRUE(fake.shell->openedURLs().empty());
}

}  // namespace
}  // namespace tw
