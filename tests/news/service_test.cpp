// The news store in the program: started with the service, its headlines on
// a news line after the loop's first pass, the studio's listing, and the
// article opened for a clicked headline.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "app/startup.h"
#include "base/log.h"
#include "decks/studio_store.h"
#include "market/feed.h"
#include "news/news_store.h"
#include "support/exchange_server.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

std::string feedWith(const std::string& title, const std::string& link) {
  return "<rss version=\"2.0\"><channel><item><title>" + title + "</title><link>" + link +
         "</link></item></channel></rss>";
}

struct NewsService : testing::Test {
  test::TempDir dir;
  test::FakePlatform fake;
  test::ExchangeServer server;
  std::unique_ptr<Program> program;
  std::jthread runner;

  void SetUp() override {
    setLogSink([](std::string_view) {});
    // Every built-in publisher is asked of the loopback server: the ECB's
    // feed answers, the others are missing.
    server.on("/rss/press.html", feedWith("ECB decides", "https://www.ecb.europa.eu/press/1.html"));
    server.on("/custom.xml", feedWith("Own feed says hi", "javascript:alert(1)"));
    Platform p = fake.platform(dir.str());
    p.net.http = systemHttpClient();
    p.endpoints.news = server.base();
    StartupOptions opts;
    opts.openLogFile = false;
    program = startUp(std::move(p), opts);
    runner = std::jthread([this] { runProgram(*program); });
    while (!fake.shell->running()) std::this_thread::yield();
  }
  void TearDown() override {
    fake.shell->quit();
    if (runner.joinable()) runner.join();
    fake.shell->drain();
    if (program) program->svc->tasks.stopAll();
    setLogSink(nullptr);
  }
  TickerService& svc() { return *program->svc; }

  StudioLine newsDeck() {
    StudioLine l;
    l.Line = 1;
    l.Name = "Headlines";
    l.Mk = "NW";
    LinePart part;
    part.News = NewsPart{{NewsFeed{"European Central Bank", "", ""}, NewsFeed{"Mine", "MINE", server.base() + "/custom.xml"}}, ""};
    l.Parts.push_back(part);
    return l;
  }
  bool eventually(const std::function<bool()>& f) {
    for (int i = 0; i < 1000; ++i) {
      if (f()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return f();
  }
};

TEST_F(NewsService, HeadlinesReachTheLayoutAndTheStudioAndOpenOnlyWebAddresses) {
  svc().StudioPublish({newsDeck()});
  fake.shell->start();

  // The loop's first pass changes the headlines; the news hook relays out.
  ASSERT_TRUE(eventually([&] {
    auto layout = svc().Layout();
    return !layout.empty() && layout[0].Keys.size() == 2;
  }));
  auto keys = svc().Layout()[0].Keys;
  Quote ecb = svc().feed->quote(keys[0]);
  Quote mine = svc().feed->quote(keys[1]);
  if (ecb.Name != "European Central Bank") std::swap(ecb, mine);
  EXPECT_EQ(ecb.Disp, "ECB decides");
  EXPECT_EQ(mine.Tag, "MINE");

  // Two feeds read; every other built-in publisher's fetch failed, and says why.
  auto heads = svc().StudioNews();
  EXPECT_EQ(std::count_if(heads.begin(), heads.end(), [](const NewsHeads& h) { return !h.Heads.empty(); }), 2);
  for (const auto& h : heads) {
    if (h.Heads.empty()) {
      EXPECT_FALSE(h.Err.empty()) << h.Name;
    }
  }

  svc().OpenNews(ecb.Sym);
  svc().OpenNews(mine.Sym);  // a javascript: link is never opened
  svc().OpenNews("unknown");
  EXPECT_EQ(fake.shell->openedURLs(), std::vector<std::string>{"https://www.ecb.europa.eu/press/1.html"});

  // The bound operations answer the pages.
  auto listed = program->registry.call("StudioNews", Json::array());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(std::count_if(listed->begin(), listed->end(), [](const Json& h) { return !h["heads"].empty(); }), 2);
  EXPECT_TRUE(program->registry.call("OpenNews", Json::array({ecb.Sym})).ok());
  EXPECT_EQ(fake.shell->openedURLs().size(), 2u);
}

TEST_F(NewsService, AFeedLinkWithWhiteSpaceOrAControlCharacterIsNeverOpened) {
  server.on("/custom.xml", feedWith("Own feed says hi", "https://x.example/a&#9;--incognito --user-data-dir=evil"));
  svc().StudioPublish({newsDeck()});
  fake.shell->start();
  ASSERT_TRUE(eventually([&] {
    auto layout = svc().Layout();
    return !layout.empty() && layout[0].Keys.size() == 2;
  }));
  const auto keys = svc().Layout()[0].Keys;
  for (const auto& key : keys) {
    Quote q = svc().feed->quote(key);
    if (q.Name == "Mine") svc().OpenNews(q.Sym);
  }
  EXPECT_TRUE(fake.shell->openedURLs().empty());
}

}  // namespace
}  // namespace tw
