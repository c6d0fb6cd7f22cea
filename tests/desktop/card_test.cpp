// The card's back end on the fake platform: where the card window goes, when
// opening is refused, and closing on a lost focus after the opening bounce.
#include "desktop/card.h"
#include "desktop/desktop_fixture.h"

namespace tw {
namespace {

using test::monitorAt;

struct Card : test::DesktopFixture {
  void SetUp() override {
    DesktopFixture::SetUp();
    svc->settingsStore->update([](Settings& s) { s.Mouse = "take"; });
    card()->onLostFocus([this] { cardLostFocus(svc->bars); });  // as start-up hooks it
  }
  fake::FakeWindow* card() { return win("card"); }
};

TEST_F(Card, PlacementAboveOrBelowTheBar) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false, 144)});
  struct {
    const char* what;
    const char* position;
    int64_t monitor;
    const char* window;
    int x;
    Rect want;  // device-independent pixels
  } cases[] = {
      {"bottom bar: above", "bottom", 1, "bar", 960, {810, 1044 - cardHeight, 1110, 1044}},
      {"top bar: below", "top", 1, "bar", 960, {810, 36, 1110, 36 + cardHeight}},
      {"left end: 8 px inside", "top", 1, "bar", 3, {8, 36, 308, 36 + cardHeight}},
      {"right end: 8 px inside", "bottom", 1, "bar", 1919, {1612, 1044 - cardHeight, 1912, 1044}},
      {"the second bar at the other edge", "top", 1, "bar2", 960, {810, 1080 - 36 - cardHeight, 1110, 1080 - 36}},
      {"150 %: divided by the scale", "top", 2, "bar", 10, {1285, 34, 1585, 34 + cardHeight}},
      {"free at 0.6, in the lower half: above", "free", 1, "bar", 960, {810, 648 - 6 - cardHeight, 1110, 648 - 6}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    setLines({{1, 0}, {2, 3}});
    svc->settingsStore->update([&](Settings& s) {
      s.Position = c.position;
      s.Monitor = c.monitor;
      s.FreeY = 0.6;
    });
    svc->releaseAll();
    applyNow();
    fake.shell->clearEvents();
    openCard(svc->bars, c.window, "BTC", c.x);
    EXPECT_EQ(card()->bounds(), c.want);
    EXPECT_TRUE(card()->visible());
    EXPECT_TRUE(card()->focused());
    EXPECT_EQ(svc->bars.cardSym.get(), "BTC");
    auto ev = fake.shell->eventsNamed("card");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].data, "BTC");
    EXPECT_EQ(ev[0].window, "card");
    closeCard(svc->bars);
  }
}

TEST_F(Card, SpanWindowPositionsItsOwnCard) {
  fake.os->setMonitors({monitorAt({0, 0, 1920, 1080}, true), monitorAt({1920, 0, 3840, 1080}, false)});
  svc->settingsStore->update([](Settings& s) { s.Span = "join"; });
  applyNow();  // the first bar on the right monitor, span window 1 on the left
  openCard(svc->bars, "bar-s1", "ETH", 100);
  EXPECT_EQ(card()->bounds().L, 8);
  openCard(svc->bars, "bar", "ETH", 100);
  EXPECT_EQ(card()->bounds().L, 1920 + 8);
  openCard(svc->bars, "bar-s9", "ETH", 100);
  EXPECT_EQ(card()->bounds().L, 1920 + 8) << "an unknown name: the first bar";
}

TEST_F(Card, PassThroughOpensNothingAndClosesAnOpenCard) {
  applyNow();
  openCard(svc->bars, "bar", "BTC", 100);
  ASSERT_TRUE(card()->visible());
  set("mouse", "pass");
  EXPECT_FALSE(card()->visible());
  EXPECT_TRUE(svc->bars.cardSym.get().empty());
  EXPECT_EQ(eventCount("cardclosed"), 1);
  fake.shell->clearEvents();
  openCard(svc->bars, "bar", "BTC", 100);
  EXPECT_FALSE(card()->visible());
  EXPECT_EQ(eventCount("card"), 0);
}

TEST_F(Card, CloseOnlyWhenOpen) {
  applyNow();
  closeCard(svc->bars);
  EXPECT_EQ(eventCount("cardclosed"), 0);
  openCard(svc->bars, "bar", "BTC", 100);
  closeCard(svc->bars);
  closeCard(svc->bars);
  auto ev = fake.shell->eventsNamed("cardclosed");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].window, "");
  EXPECT_FALSE(card()->visible());
}

TEST_F(Card, LostFocusBounceWithinSevenTenthsOfASecond) {
  applyNow();
  card()->loseFocus();  // no card open: nothing
  EXPECT_EQ(eventCount("cardclosed"), 0);

  openCard(svc->bars, "bar", "BTC", 100);
  fake.clock->advance(Millis{699});
  card()->loseFocus();
  EXPECT_TRUE(card()->visible());
  EXPECT_TRUE(card()->focused()) << "focus given back";
  EXPECT_EQ(eventCount("cardclosed"), 0);

  fake.clock->advance(Millis{1});
  card()->loseFocus();
  EXPECT_FALSE(card()->visible());
  EXPECT_EQ(eventCount("cardclosed"), 1);
}

TEST_F(Card, OpeningAgainMovesTheSameWindowAndRestartsTheBounce) {
  applyNow();
  openCard(svc->bars, "bar", "BTC", 100);
  fake.clock->advance(Millis{5000});
  openCard(svc->bars, "bar", "ETH", 900);
  EXPECT_EQ(card()->bounds().L, 750);
  EXPECT_EQ(svc->bars.cardSym.get(), "ETH");
  cardLostFocus(svc->bars);
  EXPECT_TRUE(card()->visible());
}

}  // namespace
}  // namespace tw
