// The links' bound operations on the service, as the pages call them: the
// card's quote lookup, the settings store, the card window and the platform.
#include "desktop/card.h"
#include "decks/studio_store.h"
#include "desktop/desktop_fixture.h"
#include "market/feed.h"
#include "support/feed_access.h"
#include "platform/registry.h"

namespace tw {
namespace {

struct LinkOps : test::DesktopFixture {
  Registry registry;

  Stores stores() override {
    return Stores{newStore(dir.str()), newFeed({}, fake.clock, {}), newStudioStore(dir.str())};
  }
  void SetUp() override {
    DesktopFixture::SetUp();
    svc->barLines = nullptr;  // the bars' lines come from the deck layout
    svc->bind(registry);
    svc->settingsStore->update([](Settings& s) { s.Mouse = "take"; });
  }
  Json call(const std::string& name, Json args = Json::array()) {
    auto r = registry.call(name, args);
    EXPECT_TRUE(r.ok()) << name << ": " << r.error();
    return r.ok() ? r.value() : Json();
  }
  void stock(const std::string& sym, const std::string& ex) {
    Quote q;
    q.Kind = "stock";
    q.Sym = sym;
    q.Ex = ex;
    FeedAccess::putStock(*svc->feed, q);
  }
  void openTheCard(const std::string& sym) {
    openCard(svc->bars, "bar", sym, 100);
    ASSERT_TRUE(win("card")->visible());
  }
};

TEST_F(LinkOps, TargetsAndLabelsFromTheStoredSettingsAndQuotes) {
  EXPECT_EQ(call("LinkTargets")["index"][1], Json::parse(R"(["yahoo", "Yahoo Finance"])"));
  stock("005930", "KRX");
  EXPECT_EQ(call("LinkLabel", {"005930"}), "Open TradingView chart ↗");
  svc->Set(0, "linkStock", "yahoo");
  EXPECT_EQ(call("LinkLabel", {"005930"}), "Open Yahoo Finance ↗");
  // The sample coins and the indexes are known before their first price.
  svc->Set(0, "linkCrypto", "exchange");
  EXPECT_EQ(call("LinkLabel", {"BTC"}), "Open The exchange's trade page ↗");
  svc->Set(0, "linkIndex", "custom");
  EXPECT_EQ(call("LinkLabel", {"SPX"}), "");
  svc->Set(0, "linkIndexURL", "https://x.test/{SYM}");
  EXPECT_EQ(call("LinkLabel", {"SPX"}), "Open my page ↗");
}

TEST_F(LinkOps, OpenLinkOpensTheAddressAndClosesTheCard) {
  stock("005930", "KRX");
  svc->Set(0, "linkStock", "yahoo");
  openTheCard("005930");
  fake.shell->clearEvents();
  call("OpenLink", {"005930"});
  EXPECT_EQ(fake.shell->openedURLs(), std::vector<std::string>{"https://finance.yahoo.com/quote/005930.KS"});
  EXPECT_FALSE(win("card")->visible());
  EXPECT_EQ(fake.shell->eventsNamed("cardclosed").size(), 1u);
  EXPECT_TRUE(svc->bars.cardSym.get().empty());
}

TEST_F(LinkOps, PickHTSStoresTheChosenProgramAndSendsTheSettings) {
  fake.shell->answerOpenDialog("/opt/hero/hero4");
  Json got = call("PickHTS");
  EXPECT_EQ(got["htsPath"], "/opt/hero/hero4");
  EXPECT_EQ(svc->settingsStore->get().HTSPath, "/opt/hero/hero4");
  EXPECT_NE(dir.read("Tickwell/settings.json").find("\"htsPath\": \"/opt/hero/hero4\""), std::string::npos)
      << dir.read("Tickwell/settings.json");
  auto sent = fake.shell->eventsNamed("settings");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back().data["htsPath"], "/opt/hero/hero4");

  // Cancelled: nothing changes, and the settings are sent all the same.
  fake.shell->clearEvents();
  got = call("PickHTS");
  EXPECT_EQ(got["htsPath"], "/opt/hero/hero4");
  ASSERT_EQ(fake.shell->eventsNamed("settings").size(), 1u);
  EXPECT_EQ(fake.shell->openDialogs().size(), 2u);
}

TEST_F(LinkOps, OpenLinkHandsTheSymbolToTheRunningProgram) {
  fake.shell->answerOpenDialog("/opt/hero/hero4");
  call("PickHTS");
  svc->Set(0, "linkCrypto", "hts");
  EXPECT_EQ(call("LinkLabel", {"BTC"}), "Open in hero4 →");
  TopWindow w;
  w.handle = 0x77;
  w.pid = 4242;
  w.title = "Hero 4 — Orders";
  w.visible = true;
  fake.os->setTopWindows({w});
  fake.os->setProcessImage(4242, "/opt/hero/hero4");
  openTheCard("BTC");
  fake.shell->drain();  // the placements the settings changes queued
  fake.shell->clearEvents();
  call("OpenLink", {"BTC"});
  EXPECT_EQ(fake.shell->clipboard(), "BTC");
  EXPECT_FALSE(win("card")->visible());
  EXPECT_EQ(fake.os->activated(), std::vector<NativeHandle>{0x77});
  EXPECT_TRUE(fake.os->started().empty());
  auto sent = fake.shell->eventsNamed("htssent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "BTC copied — paste it in hero4");
  // The card closed before the pages heard of the hand-off.
  auto events = fake.shell->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "cardclosed");
  EXPECT_EQ(events[1].name, "htssent");
}

}  // namespace
}  // namespace tw
