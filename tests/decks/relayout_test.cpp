// relayout: what a changed layout re-aims, in order, and that an unchanged
// one re-aims nothing.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace tw {
namespace {

using test::crypto;
using test::deck;
using test::row;
using test::rule;
using test::rulePart;
using Keys = std::vector<std::string>;

struct Relayout : ::testing::Test {
  test::RecordingService rec;
  TickerService& svc = *rec.svc;
};

TEST_F(Relayout, AChangedLayoutReAimsEverythingInOrder) {
  StudioLine a = crypto(1, {"ETH@Coinbase/USD", "BTC@Upbit/KRW", "SOL"});
  StudioLine b = crypto(5, {"ETH", "XRP@Binance/USDT", "BTC@Upbit/KRW"});
  StudioLine s = deck(2, "EQ", "Stocks", {"005930@KRX"});
  rec.broker = true;
  rec.publish({b, s, a});

  EXPECT_EQ(rec.takeEffects(), (Keys{"deckChange", "watch", "watchStocks", "watchEx"}));
  EXPECT_EQ(rec.watched.back(), (Keys{"ETH", "SOL"}));
  EXPECT_EQ(rec.watchedEx.back(), (Keys{"x:upbit/KRW:BTC", "x:binance/USDT:XRP", "x:upbit/KRW:BTC"}));
  ASSERT_EQ(rec.watchedStocks.back().size(), 1u);
  EXPECT_EQ(rec.watchedStocks.back()[0], (StockSym{"005930", "KRX", "Samsung Elec"}));

  // The change log sees the sample layout replaced.
  ASSERT_EQ(rec.changes.size(), 1u);
  EXPECT_EQ(rec.changes[0].first[0].Name, "Sample crypto");
  EXPECT_EQ(rec.changes[0].second.size(), 3u);

  // The pages get the new layout, and the bars are placed again.
  auto events = rec.fake.shell->eventsNamed("layout");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].data, layoutJson(svc.Layout()));
  EXPECT_EQ(events[0].data.size(), 3u);
  EXPECT_EQ(rec.applied, 1);
  EXPECT_EQ(svc.studioStore->layout()[2].Bar, 2);
}

TEST_F(Relayout, AnUnchangedLayoutStopsBeforeAnyEffect) {
  rec.publish({crypto(1, {"BTC"})});
  rec.takeEffects();
  rec.fake.shell->clearEvents();
  int appliedBefore = rec.applied;

  // Market refreshes that change nothing relevant.
  rec.rows = {row("ZZZ", 5, 1)};
  svc.relayout();
  svc.relayout();
  EXPECT_EQ(rec.relayouts, 3);
  EXPECT_TRUE(rec.takeEffects().empty());
  EXPECT_EQ(rec.layoutEvents(), 0);
  EXPECT_EQ(rec.applied, appliedBefore);

  // The start-up relayout over the stored sample layout changes nothing either.
  test::RecordingService fresh;
  fresh.svc->relayout();
  EXPECT_TRUE(fresh.takeEffects().empty());
  EXPECT_EQ(fresh.layoutEvents(), 0);
  EXPECT_EQ(fresh.applied, 0);
}

TEST_F(Relayout, RulePicksFollowTheMarket) {
  StudioLine l = crypto(1, {});
  l.Parts = {rulePart(rule("amt", 2))};
  rec.publish({l});
  // Before the first market rows the rule picks nothing: still the sample line.
  EXPECT_TRUE(rec.takeEffects().empty());
  EXPECT_EQ(svc.Layout()[0].Name, "Sample crypto");

  rec.rows = {row("A", 5, 1), row("B", 9, 2), row("C", 1, 3)};
  svc.relayout();
  EXPECT_EQ(rec.takeEffects(), (Keys{"deckChange", "watch", "watchStocks", "watchEx"}));
  EXPECT_EQ(rec.watched.back(), (Keys{"B", "A"}));

  // Same picks in another price: nothing to do.
  rec.rows = {row("A", 6, -1), row("B", 10, 2), row("C", 2, 3)};
  svc.relayout();
  EXPECT_TRUE(rec.takeEffects().empty());

  // C overtakes A.
  rec.rows = {row("A", 1, 1), row("B", 9, 2), row("C", 7, 3)};
  svc.relayout();
  EXPECT_EQ(rec.takeEffects().size(), 4u);
  EXPECT_EQ(rec.watched.back(), (Keys{"B", "C"}));
  EXPECT_EQ(rec.layoutEvents(), 2);
}

TEST_F(Relayout, ABrokerBringsStockDecksAndTakesThemAway) {
  rec.publish({crypto(1, {"BTC"}), deck(2, "EQ", "Stocks", {"AAPL", "005930@KRX"})});
  EXPECT_EQ(svc.Layout().size(), 1u);
  EXPECT_TRUE(rec.watchedStocks.back().empty());

  rec.broker = true;  // connect
  svc.relayout();
  ASSERT_EQ(svc.Layout().size(), 2u);
  EXPECT_EQ(svc.Layout()[1].Keys, (Keys{"s:AAPL", "s:005930"}));
  EXPECT_EQ(rec.watchedStocks.back().size(), 2u);

  rec.broker = false;  // remove
  svc.relayout();
  EXPECT_EQ(svc.Layout().size(), 1u);
  EXPECT_TRUE(rec.watchedStocks.back().empty());
}

TEST_F(Relayout, NewsLinesComeWithTheirHeadlines) {
  StudioLine n = deck(3, "NW", "News");
  n.Parts = {test::newsPart({"wire"})};
  StudioLine c = crypto(1, {"BTC"});
  c.Parts = {test::newsPart({"odd"})};  // followed too, whatever the market
  rec.publish({n, c});
  ASSERT_FALSE(rec.followed.empty());
  ASSERT_EQ(rec.followed.back().size(), 2u);
  // In the order the lines were published.
  EXPECT_EQ(rec.followed.back()[0].Name, "wire");
  EXPECT_EQ(rec.followed.back()[1].Name, "odd");
  EXPECT_EQ(svc.Layout().size(), 1u);

  rec.headlines["wire"] = {"n:h2", "n:h1"};
  svc.relayout();
  ASSERT_EQ(svc.Layout().size(), 2u);
  EXPECT_EQ(svc.Layout()[1].Kind, "news");
  EXPECT_EQ(svc.Layout()[1].Keys, (Keys{"n:h2", "n:h1"}));
}

TEST_F(Relayout, WithoutHooksTheQuoteStoreIsReAimed) {
  svc.decks.hooks = DeckHooks{};
  svc.StudioPublish({crypto(1, {"pepe", "ETH"})});
  EXPECT_EQ(svc.feed->streamLists().coinbase, (Keys{"ETH", "PEPE"}));
  EXPECT_EQ(svc.feed->quote("c:PEPE").Kind, "crypto");
}

TEST_F(Relayout, ConcurrentRunsActOnlyOnTheirOwnChanges) {
  StudioLine l = crypto(1, {});
  l.Parts = {rulePart(rule("amt", 1))};
  rec.publish({l});
  std::vector<std::jthread> runs;
  for (int i = 0; i < 4; ++i)
    runs.emplace_back([&, i] {
      for (int k = 0; k < 25; ++k) {
        {
          std::lock_guard lock(rec.m);
          rec.rows = {row((i + k) % 2 ? "A" : "B", 1, 1)};
        }
        svc.relayout();
      }
    });
  runs.clear();
  rec.fake.shell->drain();
  // Every run that swapped in a different layout told the log and the pages; no other did.
  EXPECT_EQ(rec.layoutEvents(), static_cast<int>(rec.changes.size()));
  rec.rows = {row("C", 1, 1)};
  svc.relayout();
  EXPECT_EQ(svc.Layout()[0].Keys, Keys{"c:C"});
}

}  // namespace
}  // namespace tw
