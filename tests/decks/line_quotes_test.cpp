// The line quotes: Quotes, quoteOf, and the pump on the manual clock.
#include <gtest/gtest.h>

#include "service_fixture.h"
#include "support/feed_access.h"

namespace tw {
namespace {

using test::alertOn;
using test::crypto;
using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

struct LineQuotes : ::testing::Test {
  test::RecordingService rec;
  TickerService& svc = *rec.svc;
  Feed& fd = *svc.feed;

  void SetUp() override {
    // Two lines share BTC; SOL is on the first only because an alert watches it.
    StudioLine a = crypto(1, {"BTC", "ETH"});
    a.Alerts = {alertOn("SOL")};
    StudioLine b = crypto(2, {"XRP", "BTC", "SOL"});
    svc.decks.hooks.watch = nullptr;  // the store streams (and so accepts ticks for) the layout's coins
    rec.publish({a, b});
    (void)fd.take();
  }
  void tick(const std::string& coin, double price) { fd.set(coin, "Coinbase", "USD", true, price, 100, 0, 0, 1); }
  void startPump() {
    svc.tasks.spawn([this](std::stop_token stop) { svc.decks.pump(stop); });
    ASSERT_TRUE(rec.fake.clock->waitForSleep(250ms));
  }
  // One pump pass: the clock moves 250 ms and the pump comes round to its next sleep.
  Json pass() {
    rec.fake.shell->clearEvents();
    rec.fake.clock->advance(250ms);
    EXPECT_TRUE(rec.fake.clock->waitForSleep(250ms));
    auto events = rec.fake.shell->eventsNamed("quotes");
    EXPECT_LE(events.size(), 1u);
    return events.empty() ? Json() : events[0].data;
  }
};

TEST_F(LineQuotes, QuotesListsEveryKeyOfEveryLine) {
  tick("BTC", 101);
  auto quotes = svc.Quotes();
  std::vector<std::pair<int64_t, std::string>> got;
  for (const auto& q : quotes) got.emplace_back(q.Line, q.Sym);
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{
                     {1, "BTC"}, {1, "ETH"}, {1, "SOL"}, {2, "XRP"}, {2, "BTC"}, {2, "SOL"}}));
  EXPECT_EQ(quotes[0].Price, 101);
  EXPECT_EQ(quotes[4].Price, 101);
  // The pin belongs to the line that pins the key.
  EXPECT_TRUE(quotes[2].Pin);
  EXPECT_FALSE(quotes[5].Pin);
  EXPECT_FALSE(quotes[0].Pin);
}

TEST_F(LineQuotes, ThePumpSendsOnlyWhatChanged) {
  startPump();
  // Nothing changed: no event.
  EXPECT_TRUE(pass().is_null());

  // Many ticks within one pass reach the pages once, with the latest price,
  // on every line that shows the coin.
  tick("BTC", 101);
  tick("BTC", 102);
  tick("SOL", 7);
  Json sent = pass();
  ASSERT_TRUE(sent.is_array());
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0]["line"], 1);
  EXPECT_EQ(sent[0]["sym"], "BTC");
  EXPECT_EQ(sent[0]["price"], 102.0);
  EXPECT_EQ(sent[1]["sym"], "SOL");
  EXPECT_EQ(sent[1]["pin"], true);
  EXPECT_EQ(sent[2]["line"], 2);
  EXPECT_EQ(sent[2]["sym"], "BTC");
  EXPECT_FALSE(sent[2].contains("pin"));
  EXPECT_EQ(sent[3]["sym"], "SOL");
  EXPECT_FALSE(sent[3].contains("pin"));

  // A changed key on no line is not sent, and its mark is gone after the pass.
  fd.watch({"BTC", "ETH", "SOL", "XRP", "DOGE"});
  tick("DOGE", 0.2);
  EXPECT_TRUE(pass().is_null());
  EXPECT_TRUE(fd.take().empty());
}

TEST_F(LineQuotes, QuoteOfPrefersTheCoinThenTheStockThenTheIndex) {
  tick("BTC", 100);
  Quote stock;
  stock.Kind = "stock";
  stock.Sym = "BTC";
  stock.Price = 5;
  FeedAccess::putStock(fd, stock);
  stock.Sym = "AAPL";
  stock.Price = 200;
  FeedAccess::putStock(fd, stock);
  EXPECT_EQ(svc.decks.quoteOf("BTC").Kind, "crypto");
  EXPECT_EQ(svc.decks.quoteOf("BTC").Price, 100);
  EXPECT_EQ(svc.decks.quoteOf("AAPL").Kind, "stock");
  EXPECT_EQ(svc.decks.quoteOf("SPX").Kind, "index");
  Quote none = svc.decks.quoteOf("NOPE");
  EXPECT_EQ(none.Kind, "");
  EXPECT_EQ(none.Sym, "NOPE");
}

TEST_F(LineQuotes, BoundOperationsAnswerInJson) {
  Registry r;
  svc.bind(r);
  auto layout = r.call("Layout", Json::array());
  ASSERT_TRUE(layout.ok());
  EXPECT_EQ(*layout, layoutJson(svc.Layout()));
  auto quotes = r.call("Quotes", Json::array());
  ASSERT_TRUE(quotes.ok());
  EXPECT_EQ(quotes->size(), 6u);
  EXPECT_EQ((*quotes)[2]["pin"], true);
  auto market = r.call("StudioMarket", Json::array());
  ASSERT_TRUE(market.ok());
  EXPECT_TRUE(market->is_array());
}

}  // namespace
}  // namespace tw
