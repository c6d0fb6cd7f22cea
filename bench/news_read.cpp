// Reading a 1 MiB feed (goal: under 5 ms), beside a strict XML parser
// (pugixml) alone on the same bytes: what reading leniently costs.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <pugixml.hpp>
#include <string>

#include "news/feed_reader.h"
#include "news/headline.h"

namespace {

// An RSS 2.0 feed of about 1 MiB in the shape publishers send: descriptions
// in CDATA, named entities in titles, Dublin Core dates on some items.
const std::string& oneMiBFeed() {
  static const std::string feed = [] {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><channel><title>Bench</title>\n";
    for (int i = 0; out.size() < (1u << 20) - 600; ++i) {
      out += fmt::format(
          "<item><title>Release {} &mdash; prices &amp; output&nbsp;rose {}.{}%</title>"
          "<link>https://stats.example/releases/{}?lang=en&amp;v=2</link><guid>rel-{}</guid>"
          "<description><![CDATA[<p>Summary of release {} with <b>markup</b> &amp; figures.</p>]]></description>",
          i, i % 7, i % 10, i, i, i);
      out += i % 3 == 0 ? fmt::format("<dc:date>2025-03-{:02}T10:{:02}:00Z</dc:date>", 1 + i % 28, i % 60)
                        : fmt::format("<pubDate>Tue, {:02} Mar 2025 14:{:02}:00 +0000</pubDate>", 1 + i % 28, i % 60);
      out += "</item>\n";
    }
    return out + "</channel></rss>\n";
  }();
  return feed;
}

void BM_ReadFeed1MiB(benchmark::State& state) {
  const std::string& feed = oneMiBFeed();
  const tw::WallTime now{std::chrono::seconds{1'741'000'000}};
  for (auto _ : state) {
    auto items = tw::news::readFeed(feed);
    auto heads = tw::news::headlinesOf(*items, now);
    benchmark::DoNotOptimize(heads);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
  state.counters["items"] = static_cast<double>(tw::news::readFeed(feed)->size());
}
BENCHMARK(BM_ReadFeed1MiB)->Unit(benchmark::kMillisecond);

// The floor: pugixml parsing a copy of the same bytes, nothing else.
void BM_PugixmlParseOnly1MiB(benchmark::State& state) {
  const std::string& feed = oneMiBFeed();
  for (auto _ : state) {
    pugi::xml_document doc;
    auto r = doc.load_buffer(feed.data(), feed.size(), pugi::parse_default, pugi::encoding_utf8);
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
}
BENCHMARK(BM_PugixmlParseOnly1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
