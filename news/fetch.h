#pragma once
// Fetching one feed over HTTP.
#include <string>
#include <vector>

#include "news/headline.h"
#include "platform/net.h"
#include "platform/result.h"

namespace tw::news {

// Sent with every feed request. Some publishers refuse clients that do not
// look like a browser; the product and its address say who is asking.
inline constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Tickwell/0.1 (+https://tickwell.app)";
inline constexpr std::chrono::milliseconds kFeedTimeout{20000};

// The body of a feed: GET with the user agent, 20 s, at most 4 MiB (a larger
// answer fails). Any status but 200 is the error "HTTP " + status.
Result<std::string> fetchBody(HttpClient& http, const std::string& address);

// One feed as fetched.
struct FetchedFeed {
  std::vector<Headline> heads;  // see headlinesOf
  std::size_t items = 0;        // the items read, before the age filter and the cut
  bool cutShort = false;        // the document broke off inside the channel or an item
};

// The feed's headlines at time now.
Result<FetchedFeed> fetchFeed(HttpClient& http, const std::string& address, WallTime now);

}  // namespace tw::news
