// tools/feed-probe on the corpus and against a loopback feed server.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "news_support.h"
#include "platform/json.h"
#include "support/exchange_server.h"

namespace tw {
namespace {

struct ProbeRun {
  int status = -1;
  Json out;
};

ProbeRun runProbe(const std::string& arg) {
  ProbeRun r;
#ifdef FEED_PROBE
  FILE* p = popen((std::string(FEED_PROBE) + " '" + arg + "' 2>/dev/null").c_str(), "r");
  if (!p) return r;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = Json::parse(text, nullptr, false);
#else
  (void)arg;
#endif
  return r;
}

class FeedProbe : public testing::Test {
 protected:
  void SetUp() override {
#ifndef FEED_PROBE
    GTEST_SKIP() << "the probe is not built in this configuration";
#endif
  }
};

TEST_F(FeedProbe, PrintsEveryItemBeforeTheAgeFilterAndTheCut) {
  // Old items, more than five: the probe shows them all.
  std::string feed = "<rss><channel>";
  for (int i = 1; i <= 7; ++i)
    feed += "<item><title>Item " + std::to_string(i) + "</title><link>https://old.example/" + std::to_string(i) +
            "</link><pubDate>Mon, 0" + std::to_string(i) + " Jan 2001 00:00:00 +0000</pubDate></item>";
  feed += "<item><title>Undated</title><link>https://old.example/u</link></item></channel></rss>";
  test::ExchangeServer server;
  server.on("/feed.xml", feed);

  ProbeRun r = runProbe(server.base() + "/feed.xml");
  ASSERT_EQ(r.status, 0);
  const Json& items = r.out["items"];
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[0], (Json{{"title", "Item 1"},
                            {"link", "https://old.example/1"},
                            {"date", "Mon, 01 Jan 2001 00:00:00 +0000"},
                            {"time", "2001-01-01T00:00:00Z"}}));
  EXPECT_EQ(items[7], (Json{{"title", "Undated"}, {"link", "https://old.example/u"}, {"date", ""}, {"time", nullptr}}));
  EXPECT_EQ(server.lastHeader("/feed.xml", "User-Agent").rfind("Mozilla/5.0", 0), 0u);
}

TEST_F(FeedProbe, ReadsAFileInItsOwnCharacterSet) {
  ProbeRun r = runProbe(test::testDir() + "/feeds/euc_kr.xml");
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.out["items"].size(), 2u);
  EXPECT_EQ(r.out["items"][0]["title"], "\uae30\uc900\uae08\ub9ac \ub3d9\uacb0 \uacb0\uc815");
  EXPECT_EQ(r.out["items"][0]["time"], "2025-03-04T05:30:00Z");
}

TEST_F(FeedProbe, FailsWithAnErrorObjectWhenTheInputIsNoFeed) {
  test::ExchangeServer server;
  server.on("/missing.xml", "not here", 404);
  for (const std::string& arg : {test::testDir() + "/feeds/not_a_feed.html", test::testDir() + "/feeds/nothing.xml",
                                 server.base() + "/missing.xml"}) {
    ProbeRun r = runProbe(arg);
    EXPECT_EQ(r.status, 1) << arg;
    ASSERT_TRUE(r.out.is_object()) << arg;
    EXPECT_TRUE(r.out["error"].is_string()) << arg;
    EXPECT_FALSE(r.out.contains("items"));
  }
  EXPECT_EQ(runProbe(server.base() + "/missing.xml").out["error"], "HTTP 404");
}

}  // namespace
}  // namespace tw
