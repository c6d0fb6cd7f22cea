#pragma once
// Headlines: what the news store keeps of a feed's items, and how an item's
// title and id are made.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/json.h"

namespace tw {

// One headline, in memory only.
struct Headline {
  std::string ID;     // headlineId(Link, Title)
  std::string Title;  // the cleaned title
  std::string Link;   // the article address
  WallTime At{};      // publication time

  bool operator==(const Headline&) const = default;
};

// One publisher's latest titles, newest first, as the studio lists them.
struct NewsHeads {
  std::string Name;
  std::vector<std::string> Heads;
  std::string Err;  // why the feed's last fetch failed; "" when it succeeded

  bool operator==(const NewsHeads&) const = default;
};
void to_json(Json& j, const NewsHeads& h);

namespace news {

// A feed item as the reader finds it, before the age filter and the cut.
struct FeedItem {
  std::string title;  // cleaned; never empty
  std::string link;   // trimmed; may be empty
  std::string date;   // the date text as the feed has it, trimmed; "" when none
  std::optional<WallTime> time;  // parseWhen(date)

  bool operator==(const FeedItem&) const = default;
};

// Headlines older than this are dropped.
inline constexpr std::chrono::hours kMaxAge{14 * 24};
// Headlines kept per feed.
inline constexpr std::size_t kHeadsPerFeed = 5;

// A title as the bar shows it: trimmed, HTML character references decoded
// twice (feeds that escape their titles once more than needed are common),
// every run of white space made one space. Always valid UTF-8.
std::string clean(std::string_view text);

// The FNV-1a 64-bit hash of link + "|" + title, in base 36.
std::string headlineId(std::string_view link, std::string_view title);

// The feed's headlines: undated items (or ones with an unreadable date) get
// the time now, items older than 14 days are dropped, the rest sorted newest
// first (stable) and cut to five.
std::vector<Headline> headlinesOf(const std::vector<FeedItem>& items, WallTime now);

}  // namespace news
}  // namespace tw
