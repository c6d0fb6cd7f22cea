// Titles, ids, and the age filter with the cut to five.
#include <gtest/gtest.h>

#include "news/headline.h"
#include "news/html_text.h"
#include "news_support.h"

namespace tw::news {
namespace {

using test::utc;

TEST(Clean, TrimsDecodesTwiceAndCollapsesSpace) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  plain  ", "plain"},
      {"a\t\n  b\r\nc", "a b c"},
      {"Smith &amp;amp; Sons", "Smith & Sons"},  // doubly escaped
      {"&amp;lt;b&amp;gt;", "<b>"},
      {"non&nbsp;breaking&#160;space&#x3000;too", "non breaking space too"},
      {"&nbsp; lead and trail &#10;", "lead and trail"},
      {"&eacute;t&eacute; &Eacute;", "\u00e9t\u00e9 \u00c9"},
      {"&copy 2025 &amp no semicolon", "\u00a9 2025 & no semicolon"},
      {"&notit; &notin;", "\u00acit; \u2209"},  // the legacy name inside a longer one
      {"&#x1F4C8; &#128200;", "\U0001F4C8 \U0001F4C8"},
      {"&#0; &#xD800; &#x110000;", "\uFFFD \uFFFD \uFFFD"},
      {"&#150; &#x80;", "\u2013 \u20ac"},  // the windows-1252 range, as browsers read it
      {"&nosuchname; & alone &#; &#x;", "&nosuchname; & alone &#; &#x;"},
      {"&NotEqualTilde;", "\u2242\u0338"},  // a name that stands for two code points
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(clean(in), want) << in;
}

TEST(Clean, MakesBrokenUtf8Valid) {
  EXPECT_EQ(clean("ok \xc3\x28 \xe2\x82"), "ok \uFFFD( \uFFFD\uFFFD");
  EXPECT_EQ(validUtf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");  // an encoded surrogate
  EXPECT_EQ(validUtf8("\xef\xbf\xbd kept"), "\uFFFD kept");
}

TEST(HeadlineId, IsFnv1a64OfLinkBarTitleInBase36) {
  // Values computed independently of this code.
  EXPECT_EQ(headlineId("https://a.example/1", "Rates rise"), "1osu9gi0129rr");
  EXPECT_EQ(headlineId("", ""), "2o0ovnbt0ny2j");
  EXPECT_NE(headlineId("https://a.example/1", "Rates rise"), headlineId("https://a.example/1", "Rates fall"));
}

FeedItem item(std::string title, std::optional<WallTime> t) {
  return FeedItem{std::move(title), "https://x.example/" + std::to_string(t ? t->time_since_epoch().count() : 0), "",
                  t};
}

TEST(HeadlinesOf, DropsOldItemsSortsNewestFirstAndKeepsFive) {
  const WallTime now = utc(2025, 3, 20, 12, 0);
  std::vector<FeedItem> items = {
      item("fourteen days less a second", now - std::chrono::hours(14 * 24) + std::chrono::seconds(1)),
      item("fifteen days", now - std::chrono::hours(15 * 24)),
      item("one day", now - std::chrono::hours(24)),
      item("undated", std::nullopt),
      item("two days", now - std::chrono::hours(48)),
      item("three days", now - std::chrono::hours(72)),
      item("four days", now - std::chrono::hours(96)),
      item("a week from now", now + std::chrono::hours(7 * 24)),
      item("year 1", WallTime::min()),
  };
  auto heads = headlinesOf(items, now);
  std::vector<std::string> titles;
  for (const auto& h : heads) titles.push_back(h.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"a week from now", "undated", "one day", "two days", "three days"}));
  EXPECT_EQ(heads[1].At, now);
  EXPECT_EQ(heads[2].ID, headlineId(heads[2].Link, "one day"));
}

TEST(HeadlinesOf, EqualTimesKeepDocumentOrder) {
  const WallTime now = utc(2025, 3, 20, 12, 0);
  std::vector<FeedItem> items = {item("first", std::nullopt), item("second", std::nullopt),
                                 item("third", std::nullopt)};
  items[1].link = "https://x.example/b";
  items[2].link = "https://x.example/c";
  auto heads = headlinesOf(items, now);
  ASSERT_EQ(heads.size(), 3u);
  EXPECT_EQ(heads[0].Title, "first");
  EXPECT_EQ(heads[1].Title, "second");
  EXPECT_EQ(heads[2].Title, "third");
}

}  // namespace
}  // namespace tw::news
