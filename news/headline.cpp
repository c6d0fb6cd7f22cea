#include "news/headline.h"

#include <algorithm>
#include <cstdint>

#include "news/html_text.h"

namespace tw {

void to_json(Json& j, const NewsHeads& h) {
  j = Json::object();
  j["name"] = h.Name;
  j["heads"] = h.Heads;
}

namespace news {

std::string clean(std::string_view text) {
  // Decoding twice turns "&amp;amp;" into "&"; white space is handled after
  // decoding, so "&nbsp;" and "&#10;" collapse like the spaces they are.
  std::string decoded = unescapeHtml(unescapeHtml(text));
  std::string out;
  out.reserve(decoded.size());
  bool pendingSpace = false;
  std::size_t i = 0;
  while (i < decoded.size()) {
    char32_t cp = nextCodePoint(decoded, i);
    if (isUnicodeSpace(cp)) {
      pendingSpace = !out.empty();
      continue;
    }
    if (pendingSpace) out += ' ';
    pendingSpace = false;
    appendUtf8(out, cp);
  }
  return out;
}

std::string headlineId(std::string_view link, std::string_view title) {
  uint64_t h = 14695981039346656037ull;
  auto add = [&h](std::string_view s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  add(link);
  add("|");
  add(title);
  if (h == 0) return "0";
  std::string out;
  while (h) {
    out += "0123456789abcdefghijklmnopqrstuvwxyz"[h % 36];
    h /= 36;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::vector<Headline> headlinesOf(const std::vector<FeedItem>& items, WallTime now) {
  std::vector<Headline> out;
  const WallTime oldest = now - kMaxAge;
  for (const FeedItem& item : items) {
    const WallTime at = item.time.value_or(now);
    if (at < oldest) continue;
    out.push_back(Headline{headlineId(item.link, item.title), item.title, item.link, at});
  }
  std::stable_sort(out.begin(), out.end(), [](const Headline& a, const Headline& b) { return a.At > b.At; });
  if (out.size() > kHeadsPerFeed) out.resize(kHeadsPerFeed);
  return out;
}

}  // namespace news
}  // namespace tw
