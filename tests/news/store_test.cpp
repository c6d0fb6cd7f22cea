// The news store against loopback feed servers through the real HTTP client,
// on a manual clock.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "base/tasks.h"
#include "market/feed.h"
#include "news/news_store.h"
#include "news_support.h"
#include "platform/posix_compat.h"
#include "platform/fake/manual_clock.h"
#include "support/exchange_server.h"

namespace tw {
namespace {

using namespace std::chrono_literals;

// An RSS 2.0 feed of (title, minutes before the clock's start) items.
std::string rss(const std::vector<std::pair<std::string, int>>& items, const std::string& site = "a") {
  const WallTime start = WallTime{std::chrono::seconds{1'800'000'000}};
  std::string out = "<rss version=\"2.0\"><channel><title>t</title>";
  int n = 0;
  for (const auto& [title, minutesAgo] : items) {
    std::time_t t = std::chrono::system_clock::to_time_t(start - std::chrono::minutes(minutesAgo));
    std::tm tm{};
    tw::posix::gmtime_r(&t, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    out += fmt::format("<item><title>{}</title><link>https://{}.example/{}</link><pubDate>{}</pubDate></item>", title,
                       site, n++, date);
  }
  return out + "</channel></rss>";
}

struct LogCapture {
  std::mutex mu;
  std::vector<std::string> lines;
  LogCapture() {
    setLogSink([this](std::string_view line) {
      std::lock_guard lock(mu);
      lines.emplace_back(line);
    });
  }
  ~LogCapture() { setLogSink(nullptr); }
  bool has(const std::string& text) {
    std::lock_guard lock(mu);
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

class NewsStoreTest : public testing::Test {
 protected:
  test::ExchangeServer server;
  std::shared_ptr<fake::ManualClock> clock = std::make_shared<fake::ManualClock>();
  // Two built-in publishers served by the loopback server.
  std::vector<news::Publisher> publishers{{"European Central Bank", server.base() + "/ecb.xml"},
                                          {"Federal Reserve", server.base() + "/fed.xml"}};
  NewsStore store{systemHttpClient(), clock, publishers};
  Feed quotes{Net{}, clock, Endpoints{}};
  LogCapture log;

  std::string url(const std::string& path) { return server.base() + path; }
  NewsFeed custom(const std::string& name, const std::string& shortName, const std::string& path) {
    return NewsFeed{name, shortName, url(path)};
  }
};

TEST_F(NewsStoreTest, FollowsTheBuiltInPublishersAndFeedsWithAnAddress) {
  store.follow({custom("My blog", "BLOG", "/blog.xml"), NewsFeed{"No address", "", "ftp://x.example/f"},
                NewsFeed{"Federal Reserve", "FED", ""}, NewsFeed{"Relative", "", "/feed.xml"}});
  auto followed = store.followed();
  EXPECT_EQ(followed, (std::vector<std::string>{url("/blog.xml"), url("/ecb.xml"), url("/fed.xml")}));
  // Unfollowing the decks' feeds leaves the built-in ones.
  store.follow({});
  EXPECT_EQ(store.followed(), (std::vector<std::string>{url("/ecb.xml"), url("/fed.xml")}));
}

TEST_F(NewsStoreTest, APassFetchesEachDueFeedOnceAndKeepsHeadlinesOfFailingOnes) {
  server.on("/ecb.xml", rss({{"ECB one", 10}, {"ECB two", 20}}));
  server.on("/fed.xml", rss({{"Fed one", 5}}));
  store.follow({});
  EXPECT_TRUE(store.pass());
  EXPECT_EQ(store.headlines(url("/ecb.xml")).size(), 2u);
  EXPECT_EQ(store.headlines(url("/fed.xml")).front().Title, "Fed one");
  EXPECT_EQ(server.lastHeader("/fed.xml", "User-Agent"),
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Tickwell/0.1 (+https://tickwell.app)");

  // Nothing is due again before five minutes.
  clock->advance(299s);
  EXPECT_FALSE(store.pass());
  EXPECT_EQ(server.count("/ecb.xml"), 1);

  // A failing feed keeps what it had and is logged.
  server.on("/fed.xml", "gone", 404);
  server.on("/ecb.xml", "<html><body>maintenance</body></html>");
  clock->advance(1s);
  EXPECT_FALSE(store.pass());
  EXPECT_EQ(server.count("/fed.xml"), 2);
  EXPECT_EQ(store.headlines(url("/fed.xml")).front().Title, "Fed one");
  EXPECT_EQ(store.headlines(url("/ecb.xml")).size(), 2u);
  EXPECT_TRUE(log.has("[news] " + url("/fed.xml") + ": HTTP 404"));
  EXPECT_TRUE(log.has("[news] " + url("/ecb.xml") + ": not a feed"));

  // Failed fetches wait their five minutes too.
  clock->advance(60s);
  store.pass();
  EXPECT_EQ(server.count("/fed.xml"), 2);
}

TEST_F(NewsStoreTest, AFeedAddressCannotWriteALogLineOfItsOwn) {
  // Deck codes keep inner line ends, so an address can carry one.
  const std::string forged = url("/blog.xml") + "\n2027/01/03 12:00:00 [kis] 005930: forged";
  store.follow({NewsFeed{"Mine", "MINE", forged}});
  store.pass();
  std::lock_guard lock(log.mu);
  bool named = false;
  for (const auto& line : log.lines) {
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    named = named || line.find("[news] " + url("/blog.xml") + "\\n2027/01/03 12:00:00 [kis] 005930: forged: ") !=
                         std::string::npos;
  }
  EXPECT_TRUE(named);
}

TEST_F(NewsStoreTest, AChangeIsANewCountOrANewNewestHeadline) {
  server.on("/ecb.xml", rss({{"newest", 1}, {"older", 2}}));
  server.on("/fed.xml", rss({}));
  store.follow({});
  EXPECT_TRUE(store.pass());

  // Same count, same newest: no change, but the list is replaced.
  server.on("/ecb.xml", rss({{"newest", 1}, {"older, retitled", 2}}));
  clock->advance(300s);
  EXPECT_FALSE(store.pass());
  EXPECT_EQ(store.headlines(url("/ecb.xml"))[1].Title, "older, retitled");

  // A new newest headline is a change.
  server.on("/ecb.xml", rss({{"breaking", 0}, {"newest", 1}}));
  clock->advance(300s);
  EXPECT_TRUE(store.pass());

  // So is a different count.
  server.on("/ecb.xml", rss({{"breaking", 0}}));
  clock->advance(300s);
  EXPECT_TRUE(store.pass());
}

TEST_F(NewsStoreTest, PicksNewestFirstAcrossFeedsFilteredByKeywords) {
  server.on("/ecb.xml", rss({{"Key interest RATES kept", 10}, {"Jobs report", 30}}, "ecb"));
  server.on("/fed.xml", rss({{"Inflation expectations", 20}, {"Board meeting", 5}}, "fed"));
  store.follow({});
  store.pass();

  const std::vector<NewsFeed> line = {NewsFeed{"European Central Bank", "", ""}, NewsFeed{"Federal Reserve", "FED", ""}};
  auto keys = store.pick(line, " rate, inflation ,, ", quotes);
  ASSERT_EQ(keys.size(), 2u);
  Quote first = quotes.quote(keys[0]);
  Quote second = quotes.quote(keys[1]);
  EXPECT_EQ(first.Disp, "Key interest RATES kept");
  EXPECT_EQ(first.Tag, "ECB \u00b7 free at ecb.europa.eu");
  EXPECT_EQ(first.Name, "European Central Bank");
  EXPECT_EQ(first.Kind, "news");
  EXPECT_EQ(keys[0], "n:" + first.Sym);
  EXPECT_EQ(first.Ts, (1'800'000'000LL - 600) * 1000);
  EXPECT_EQ(second.Disp, "Inflation expectations");
  EXPECT_EQ(second.Tag, "FED");

  // No keywords: every headline, newest first.
  auto all = store.pick(line, "", quotes);
  std::vector<std::string> titles;
  for (const auto& k : all) titles.push_back(quotes.quote(k).Disp);
  EXPECT_EQ(titles, (std::vector<std::string>{"Board meeting", "Key interest RATES kept", "Inflation expectations",
                                              "Jobs report"}));
  // A feed without a short label is tagged with its name; one without an
  // address adds nothing.
  server.on("/mine.xml", rss({{"Own headline", 1}}, "mine"));
  store.follow({custom("My source", "", "/mine.xml")});
  store.pass();
  auto mine = store.pick({custom("My source", "", "/mine.xml"), NewsFeed{"Nowhere", "", ""}}, "", quotes);
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(quotes.quote(mine[0]).Tag, "My source");
}

// Keywords match without regard to case in every script, and are trimmed of
// any Unicode white space.
TEST_F(NewsStoreTest, KeywordsMatchInAnyCaseOfAnyLanguage) {
  server.on("/ecb.xml", rss({{"\xC3\x9C" "BERNAHME der Bank", 1}, {"\xC3\x89lection \xC3\xA0 la BCE", 2},
                             {"STRASSENBAU: neue Mittel", 3}, {"Jobs report", 4}},
                            "ecb"));
  server.on("/fed.xml", rss({}));
  store.follow({});
  store.pass();
  const std::vector<NewsFeed> line = {NewsFeed{"European Central Bank", "", ""}};
  auto titles = [&](const std::string& keywords) {
    std::vector<std::string> out;
    for (const auto& k : store.pick(line, keywords, quotes)) out.push_back(quotes.quote(k).Disp);
    return out;
  };
  EXPECT_EQ(titles("\xC3\xBC" "bernahme"), std::vector<std::string>{"\xC3\x9C" "BERNAHME der Bank"});
  EXPECT_EQ(titles("\xC3\xA9lection"), std::vector<std::string>{"\xC3\x89lection \xC3\xA0 la BCE"});
  EXPECT_EQ(titles("stra\xC3\x9F" "enbau"), std::vector<std::string>{"STRASSENBAU: neue Mittel"});
  // A no-break space and an ideographic space around a keyword are trimmed.
  EXPECT_EQ(titles("\xC2\xA0jobs\xE3\x80\x80, ,\xE2\x80\x83"), std::vector<std::string>{"Jobs report"});
}

// An entry dated in the year 1 is old, not new: it is dropped like any
// other past the fourteen days, on every fetch.
TEST_F(NewsStoreTest, DatesTheClockCannotHoldCountAsOld) {
  server.on("/ecb.xml",
            "<feed><entry><title>Year one</title><updated>0001-01-01T00:00:00Z</updated></entry>"
            "<entry><title>Year 9999</title><updated>9999-12-31T00:00:00Z</updated></entry>"
            "<entry><title>Today</title><updated>2027-01-15T07:00:00Z</updated></entry></feed>");
  server.on("/fed.xml", rss({}));
  clock->setWall(test::utc(2027, 1, 15, 8, 0));
  store.follow({});
  store.pass();
  auto heads = store.headlines(url("/ecb.xml"));
  ASSERT_EQ(heads.size(), 1u);
  EXPECT_EQ(heads[0].Title, "Today");
}

// A feed with a markup error part-way gives every item; one that broke off
// with fewer items than its last good fetch keeps the earlier headlines,
// and the log says so.
TEST_F(NewsStoreTest, MarkupErrorsAreReadPastAndAFeedCutShortKeepsItsHeadlines) {
  const std::string whole = rss({{"One", 1}, {"Two", 2}, {"Three", 3}});
  server.on("/fed.xml", rss({}));
  server.on("/ecb.xml", whole.substr(0, whole.find("<title>One</title>") + 18) + "<br>" +
                            whole.substr(whole.find("<title>One</title>") + 18));
  store.follow({});
  store.pass();
  ASSERT_EQ(store.headlines(url("/ecb.xml")).size(), 3u) << "the <br> is read past";

  // Cut in the middle of the second item: one whole item, fewer than before.
  server.on("/ecb.xml", whole.substr(0, whole.find("<title>Two") + 9));
  clock->advance(300s);
  EXPECT_FALSE(store.pass());
  EXPECT_EQ(store.headlines(url("/ecb.xml")).size(), 3u);
  EXPECT_TRUE(log.has("[news] " + url("/ecb.xml") + ": the feed broke off after 1 items (3 before)"));

  // A whole document with fewer items is the feed as it is now.
  server.on("/ecb.xml", rss({{"Only", 1}}));
  clock->advance(300s);
  EXPECT_TRUE(store.pass());
  ASSERT_EQ(store.headlines(url("/ecb.xml")).size(), 1u);
  // And a cut document with as many items as that is taken.
  server.on("/ecb.xml", rss({{"New", 0}, {"Only", 1}}).substr(0, rss({{"New", 0}, {"Only", 1}}).find("<item>", 60)));
  clock->advance(300s);
  EXPECT_TRUE(store.pass());
  EXPECT_EQ(store.headlines(url("/ecb.xml")).front().Title, "New");
}

// The feeds of a pass are fetched a few at once: one that does not answer
// holds up none of the others, and their headlines reach the hook before it
// has answered.
TEST_F(NewsStoreTest, ASilentFeedDelaysNoOther) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  server.on("/a-silent.xml", [&](const std::string&) {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return release; });
    return test::Answer{200, rss({{"Late", 1}}, "late")};
  });
  server.on("/ecb.xml", rss({{"ECB", 1}}));
  server.on("/fed.xml", rss({{"Fed", 1}}));
  store.follow({custom("Silent", "", "/a-silent.xml")});  // first in address order
  std::atomic<int> hooked{0};
  std::thread passing([&] { store.pass({}, [&] { ++hooked; }); });
  auto stored = [&] { return !store.headlines(url("/ecb.xml")).empty() && !store.headlines(url("/fed.xml")).empty(); };
  for (int i = 0; i < 1000 && !(stored() && hooked.load() > 0); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(stored()) << "the other feeds waited for the silent one";
  EXPECT_GT(hooked.load(), 0);
  EXPECT_TRUE(store.headlines(url("/a-silent.xml")).empty());
  {
    std::lock_guard lock(m);
    release = true;
  }
  cv.notify_all();
  passing.join();
  EXPECT_EQ(store.headlines(url("/a-silent.xml")).size(), 1u);
}

TEST_F(NewsStoreTest, TheSameArticleInTwoFeedsIsListedTwiceAndStoredOnce) {
  const std::string same = rss({{"Joint statement", 3}}, "joint");
  server.on("/ecb.xml", same);
  server.on("/fed.xml", same);
  store.follow({});
  store.pass();
  auto keys = store.pick({NewsFeed{"European Central Bank", "", ""}, NewsFeed{"Federal Reserve", "", ""}}, "", quotes);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], keys[1]);
  // Equal times keep the feeds' order: the last stored quote is the Fed's.
  EXPECT_EQ(quotes.quote(keys[0]).Name, "Federal Reserve");
}

TEST_F(NewsStoreTest, ListsFollowedFeedsWithHeadlinesForTheStudioAndKeepsLinks) {
  server.on("/ecb.xml", rss({{"ECB one", 1}, {"ECB two", 2}}, "ecb"));
  server.on("/fed.xml", "nope", 500);
  server.on("/mine.xml", rss({{"Mine", 1}}, "mine"));
  store.follow({custom("Mine", "M", "/mine.xml")});
  store.pass();
  auto heads = store.forStudio();
  std::sort(heads.begin(), heads.end(), [](const NewsHeads& a, const NewsHeads& b) { return a.Name < b.Name; });
  // A feed that failed is listed with the reason, so the studio can say so.
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0], (NewsHeads{"European Central Bank", {"ECB one", "ECB two"}, ""}));
  EXPECT_EQ(heads[1], (NewsHeads{"Federal Reserve", {}, "HTTP 500"}));
  EXPECT_EQ(heads[2], (NewsHeads{"Mine", {"Mine"}, ""}));
  EXPECT_EQ(Json(heads[1]).dump(), R"({"name":"Federal Reserve","heads":[],"err":"HTTP 500"})");
  EXPECT_FALSE(Json(heads[0]).contains("err"));

  // A feed dropped from the decks is no longer listed, but its links stay.
  const std::string id = store.headlines(url("/mine.xml")).front().ID;
  store.follow({});
  EXPECT_EQ(store.forStudio().size(), 2u);
  EXPECT_EQ(store.link(id), "https://mine.example/0");
  EXPECT_EQ(store.link("no-such-id"), std::nullopt);
}

TEST_F(NewsStoreTest, TheLoopWakesForANewFeedAndCallsTheHookAfterAChange) {
  server.on("/ecb.xml", rss({}));
  server.on("/fed.xml", rss({}));
  server.on("/mine.xml", rss({{"Fresh", 1}}, "mine"));
  std::atomic<int> calls{0};
  store.setOnNews([&] { ++calls; });
  store.follow({});
  Tasks tasks;
  tasks.spawn([this](std::stop_token stop) { store.loop(stop); });

  // The first pass fetches the built-in feeds, then the loop pauses 30 s.
  ASSERT_TRUE(clock->waitForSleep(30s));
  EXPECT_EQ(server.count("/ecb.xml"), 1);
  EXPECT_EQ(calls.load(), 0);  // empty feeds: nothing changed

  // A deck with a new feed wakes the loop at once: no clock movement.
  store.follow({custom("Mine", "", "/mine.xml")});
  for (int i = 0; i < 500 && calls.load() == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(server.count("/mine.xml"), 1);
  EXPECT_EQ(calls.load(), 1);

  // Following the same feeds again does not wake it.
  ASSERT_TRUE(clock->waitForSleep(30s));
  store.follow({custom("Mine", "", "/mine.xml")});
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server.count("/mine.xml"), 1);
  EXPECT_EQ(clock->sleepers(), 1);
  tasks.stopAll();
}

}  // namespace
}  // namespace tw
