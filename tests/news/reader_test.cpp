// The feed reader over a corpus of feeds in the shapes publishers send.
#include <gtest/gtest.h>

#include "news/dates.h"
#include "news/feed_reader.h"
#include "news_support.h"

namespace tw::news {
namespace {

using test::corpusFile;
using test::utc;

struct Expected {
  std::string title, link, date;
  std::optional<WallTime> time;
};

struct CorpusCase {
  std::string file;
  std::vector<Expected> items;
};

class CorpusTest : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusTest, ReadsEveryItemInDocumentOrder) {
  const CorpusCase& c = GetParam();
  std::string body = corpusFile(c.file);
  ASSERT_FALSE(body.empty()) << c.file;
  auto items = readFeed(body);
  ASSERT_TRUE(items.ok()) << items.error();
  ASSERT_EQ(items->size(), c.items.size());
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    SCOPED_TRACE(c.file + " item " + std::to_string(i));
    const FeedItem& got = (*items)[i];
    EXPECT_EQ(got.title, c.items[i].title);
    EXPECT_EQ(got.link, c.items[i].link);
    EXPECT_EQ(got.date, c.items[i].date);
    EXPECT_EQ(got.time, c.items[i].time);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Feeds, CorpusTest,
    testing::Values(
        // RSS 2.0: guid when link is empty, Dublin Core date when pubDate is
        // missing, the untitled item skipped, the undated one kept without a time.
        CorpusCase{"rss2_central_bank.xml",
                   {{"Policy rate held at 4.50 percent", "https://bank.example/press/2025/rate-decision.htm",
                     "Tue, 04 Mar 2025 14:30:00 +0000", utc(2025, 3, 4, 14, 30)},
                    {"Minutes of the January meeting", "https://bank.example/press/2025/minutes.htm",
                     "Mon, 3 Mar 2025 09:00:00 EST", utc(2025, 3, 3, 14, 0)},
                    {"Guid stands in for the link", "https://bank.example/press/2025/guid-only.htm",
                     "2025-03-02T08:00:00Z", utc(2025, 3, 2, 8, 0)},
                    {"Statement on an undated matter", "https://bank.example/press/2025/undated.htm", "",
                     std::nullopt}}},
        // RSS 1.0: items beside the channel, default namespace.
        CorpusCase{"rss1_statistics.rdf",
                   {{"Consumer prices rose 0.2% in February", "https://stats.example/releases/cpi",
                     "2025-03-04T10:00:00+01:00", utc(2025, 3, 4, 9, 0)},
                    {"Quarterly output, second estimate", "https://stats.example/releases/gdp", "2025-03-03",
                     utc(2025, 3, 3)}}},
        // RSS 0.91 with a DOCTYPE and HTML entities XML does not define.
        CorpusCase{"rss091_entities.xml",
                   {{"Caf\u00e9 & Co fined \u2014 \u20ac2m \u2026", "https://regulator.example/notice?id=1&lang=en",
                     "04 Mar 2025 12:00:00 +0100", utc(2025, 3, 4, 11, 0)},
                    {"AT&T \u2013 \u201cquoted\u201d &unknownentity; \u00a9 2025", "https://regulator.example/notice?id=2",
                     "2025-03-03 16:45:00", utc(2025, 3, 3, 16, 45)}}},
        // Atom: the first link with no rel or "alternate"; none at all when
        // only "self" is there; escaped and inline markup read as text.
        CorpusCase{"atom_links.xml",
                   {{"Labour force survey, February", "https://stats.example/daily/lfs", "2025-03-04T08:30:00-05:00",
                     utc(2025, 3, 4, 13, 30)},
                    {"Rates <b>unchanged</b>", "https://stats.example/daily/rates", "2025-03-03T12:00:00.123Z",
                     utc(2025, 3, 3, 12, 0)},
                    {"Trade balance widens", "", "2025-03-02T12:00:00Z", utc(2025, 3, 2, 12, 0)}}},
        CorpusCase{"cdata_titles.xml",
                   {{"Tariffs & quotas: <b>new</b> schedule", "https://ministry.example/news?a=1&b=2",
                     "Tue, 04 Mar 2025 07:00:00 +0900", utc(2025, 3, 3, 22, 0)},
                    {"Doubly escaped: Smith & Sons", "https://ministry.example/news/2",
                     "Tue, 04 Mar 2025 06:00:00 +0900", utc(2025, 3, 3, 21, 0)},
                    {"Script <img src=x onerror=alert(1)> stays text", "https://ministry.example/news/3",
                     "Tue, 04 Mar 2025 05:00:00 +0900", utc(2025, 3, 3, 20, 0)}}},
        // Markup broken after the items leaves the items.
        CorpusCase{"broken_tail.xml",
                   {{"First release", "https://agency.example/1", "Tue, 04 Mar 2025 10:00:00 +0000",
                     utc(2025, 3, 4, 10, 0)},
                    {"Second release", "https://agency.example/2", "Mon, 03 Mar 2025 10:00:00 +0000",
                     utc(2025, 3, 3, 10, 0)}}},
        CorpusCase{"prefixed_atom.xml",
                   {{"Supervisory priorities published", "https://supervisor.example/priorities",
                     "2025-03-04T11:00:00+01:00", utc(2025, 3, 4, 10, 0)}}},
        // Declared EUC-KR, twelve-digit dates in Korea time.
        CorpusCase{"euc_kr.xml",
                   {{"\uae30\uc900\uae08\ub9ac \ub3d9\uacb0 \uacb0\uc815", "https://bank.example.kr/press/view?id=101",
                     "202503041430", utc(2025, 3, 4, 5, 30)},
                    {"\uae08\uc735\uc548\uc815 \ubcf4\uace0\uc11c \ubc1c\ud45c", "https://bank.example.kr/press/view?id=100",
                     "202503031000", utc(2025, 3, 3, 1, 0)}}},
        // Declared ISO-8859-1 with the windows-1252 dash and quote in it.
        CorpusCase{"latin1.xml",
                   {{"Indice des prix \u00e0 la consommation \u2013 l\u2019inflation ralentit",
                     "https://institut.example/fr/1", "Tue, 04 Mar 2025 08:45:00 +0100", utc(2025, 3, 4, 7, 45)}}},
        CorpusCase{"bom_utf8.xml",
                   {{"Byte-order mark first \u2014 then the feed", "https://bom.example/1",
                     "Tue, 04 Mar 2025 09:00:00 GMT", utc(2025, 3, 4, 9, 0)}}},
        CorpusCase{"utf16le.xml",
                   {{"Sixteen-bit feed \u00e9t\u00e9", "https://wide.example/1", "Tue, 04 Mar 2025 09:00:00 GMT",
                     utc(2025, 3, 4, 9, 0)}}}),
    [](const testing::TestParamInfo<CorpusCase>& info) {
      std::string name = info.param.file;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(FeedReader, RefusesWhatIsNoFeed) {
  for (std::string file : {"not_a_feed.html", "plain_text.txt"}) {
    auto items = readFeed(corpusFile(file));
    ASSERT_FALSE(items.ok()) << file;
    EXPECT_EQ(items.error().rfind("not a feed", 0), 0u) << items.error();
  }
  EXPECT_FALSE(readFeed("").ok());
}

TEST(FeedReader, AFeedWithoutItemsIsAnEmptyList) {
  auto items = readFeed("<rss version=\"2.0\"><channel><title>Quiet</title></channel></rss>");
  ASSERT_TRUE(items.ok());
  EXPECT_TRUE(items->empty());
}

TEST(FeedReader, RssItemsComeBeforeAtomEntries) {
  auto items = readFeed(
      "<rss><entry><title>Atom one</title></entry><channel><item><title>RSS one</title></item></channel>"
      "<item><title>RSS two</title></item></rss>");
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 3u);
  EXPECT_EQ((*items)[0].title, "RSS one");
  EXPECT_EQ((*items)[1].title, "RSS two");
  EXPECT_EQ((*items)[2].title, "Atom one");
}

TEST(FeedReader, BrokenBytesBecomeReplacementCharacters) {
  auto items = readFeed("<rss><channel><item><title>Bad \xff\xfe bytes</title><link>https://x.example/\xc3</link>"
                        "</item></channel></rss>");
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].title, "Bad \uFFFD\uFFFD bytes");
  EXPECT_EQ((*items)[0].link, "https://x.example/\uFFFD");
}

// Markup errors as publishers' templates make them: the reader reads past
// each, as browsers do, and every item after the error is there.
TEST(FeedReader, ReadsPastMarkupErrorsPartWay) {
  const std::string item2 = "<item><title>Two</title><link>https://x.example/2</link></item>";
  const std::string item3 = "<item><title>Three</title><link>https://x.example/3</link></item>";
  struct Case {
    const char* what;
    std::string doc;
    std::vector<std::pair<std::string, std::string>> items;  // title, link
  } cases[] = {
      {"an unescaped <br> in item 1 of 3",
       "<rss><channel><item><title>One</title><description>a<br>b</description><br>"
       "<link>https://x.example/1</link></item>" + item2 + item3 + "</channel></rss>",
       {{"One", "https://x.example/1"}, {"Two", "https://x.example/2"}, {"Three", "https://x.example/3"}}},
      {"a bare < in a title", "<rss><channel><item><title>1 < 2</title><link>https://x.example/1</link></item>" + item2 +
                                  "</channel></rss>",
       {{"1 < 2", "https://x.example/1"}, {"Two", "https://x.example/2"}}},
      {"a bare & and an unknown entity", "<rss><channel><item><title>R&D &bogus; up</title></item>" + item2 +
                                             "</channel></rss>",
       {{"R&D &bogus; up", ""}, {"Two", "https://x.example/2"}}},
      {"an unquoted href",
       "<feed><entry><title>A</title><link href=https://x.example/a rel=alternate></entry>"
       "<entry><title>B</title><link href='https://x.example/b'/></entry></feed>",
       {{"A", "https://x.example/a"}, {"B", "https://x.example/b"}}},
      {"an unquoted href ending in a slash",
       "<feed><entry><link href=https://x.example/a/><title>A</title></entry>"
       "<entry><title>B</title></entry></feed>",
       {{"A", "https://x.example/a/"}, {"B", ""}}},
      {"a missing </item>",
       "<rss><channel><item><title>One</title><link>https://x.example/1</link>" + item2 + item3 + "</channel></rss>",
       {{"One", "https://x.example/1"}, {"Two", "https://x.example/2"}, {"Three", "https://x.example/3"}}},
      {"an element left open before the items",
       "<rss><channel><image><url>https://x.example/logo.png</url>" + item2 + item3 + "</channel></rss>",
       {{"Two", "https://x.example/2"}, {"Three", "https://x.example/3"}}},
      {"a stray end tag", "<rss><channel></div><item><title>One</title></item></span>" + item2 + "</channel></rss>",
       {{"One", ""}, {"Two", "https://x.example/2"}}},
      {"a tag without its >", "<rss><channel><item><title>One</title><link>https://x.example/1</link</item>" + item2 +
                                  "</channel></rss>",
       {{"One", "https://x.example/1"}, {"Two", "https://x.example/2"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = readFeedDocument(c.doc);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read->cutShort);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& item : read->items) got.emplace_back(item.title, item.link);
    EXPECT_EQ(got, c.items);
  }
}

// Only the end of the text stops the reader: the item it cuts is left out,
// and the document says it broke off.
TEST(FeedReader, ADocumentCutShortKeepsItsWholeItemsAndSaysSo) {
  const std::string head = "<rss><channel><item><title>One</title></item><item><title>Two</title></item>";
  struct Case {
    const char* what;
    std::string doc;
    size_t items;
    bool cutShort;
  } cases[] = {
      {"inside an item", head + "<item><title>Thr", 2, true},
      {"inside a tag", head + "<item><title", 2, true},
      {"inside an attribute", head + "<item><link href=\"https://x.exa", 2, true},
      {"inside a comment", head + "<!-- more ", 2, true},
      {"inside CDATA", head + "<item><title><![CDATA[Thr", 2, true},
      {"between items", head, 2, true},
      {"after the channel", head + "</channel><div><p>footer", 2, false},
      {"whole", head + "</channel></rss>", 2, false},
      {"an Atom feed inside an entry", "<feed><entry><title>A</title></entry><entry><title>B", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = readFeedDocument(c.doc);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->items.size(), c.items);
    EXPECT_EQ(read->cutShort, c.cutShort);
  }
}

// A flood of elements is read up to a bound, then treated as the end of the
// text: what came before it stays.
TEST(FeedReader, AFloodOfElementsEndsTheReading) {
  std::string doc = "<rss><channel><item><title>One</title></item>";
  for (int i = 0; i < 500000; ++i) doc += "<a/>";
  doc += "<item><title>Two</title></item></channel></rss>";
  auto read = readFeedDocument(doc);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read->items.size(), 1u);
  EXPECT_EQ(read->items[0].title, "One");
  EXPECT_TRUE(read->cutShort);
}

TEST(FeedReader, DeepNestingInATitleIsReadWithoutRecursion) {
  std::string title;
  for (int i = 0; i < 200000; ++i) title += "<b>";
  title += "deep";
  std::string doc = "<rss><channel><item><title>" + title + "</title></item></channel></rss>";
  auto items = readFeed(doc);
  ASSERT_TRUE(items.ok());
  ASSERT_EQ(items->size(), 1u);
  EXPECT_EQ((*items)[0].title, "deep");
}

}  // namespace
}  // namespace tw::news
