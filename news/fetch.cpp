#include "news/fetch.h"

#include "news/feed_reader.h"

namespace tw::news {

Result<std::string> fetchBody(HttpClient& http, const std::string& address) {
  auto res = http.get(address, kFeedTimeout, Headers{{"User-Agent", kUserAgent}}, kFeedAnswerCap);
  if (!res) return fail(res.error());
  if (res->status != 200) return fail("HTTP " + std::to_string(res->status));
  return std::move(res->body);
}

Result<FetchedFeed> fetchFeed(HttpClient& http, const std::string& address, WallTime now) {
  auto body = fetchBody(http, address);
  if (!body) return fail(body.error());
  auto read = readFeedDocument(*body);
  if (!read) return fail(read.error());
  return FetchedFeed{headlinesOf(read->items, now), read->items.size(), read->cutShort};
}

}  // namespace tw::news
