#include "news/headline.h"

#include <algorithm>
#include <cstdint>

#include "news/html_text.h"

namespace tw {

void to_json(Json& j, const NewsHeads& h) {
  j = Json::object();
  j["name"] = h.Name;
  j["heads"] = h.Heads;
  if (!h.Err.empty()) j["err"] = h.Err;
}

namespace news {

std::string clean(std::string_view text) {
  // Decoding twice turns "&amp;amp;" into "&"; white space is handled after
  // decoding, so "&nbsp;" and "&#10;" collapse like the spaces they are.
  // Text without a reference has nothing to decode.
  std::string decoded = text.find('&') == std::string_view::npos ? std::string(text) : unescapeHtml(unescapeHtml(text));
  std::string out;
  out.reserve(decoded.size());
  bool pendingSpace = false;
  std::size_t i = 0;
  while (i < decoded.size()) {
    const unsigned char b = static_cast<unsigned char>(decoded[i]);
    if (b < 0x80 && b != ' ' && (b < '\t' || b > '\r')) {  // plain ASCII, not a space: as it is
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out += static_cast<char>(b);
      ++i;
      continue;
    }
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
  // Newest first, in document order among equal times; only the few kept
  // are copied and given their ids.
  std::vector<std::pair<WallTime, std::size_t>> recent;
  const WallTime oldest = now - kMaxAge;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const WallTime at = items[k].time.value_or(now);
    if (at >= oldest) recent.emplace_back(at, k);
  }
  std::stable_sort(recent.begin(), recent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (recent.size() > kHeadsPerFeed) recent.resize(kHeadsPerFeed);
  std::vector<Headline> out;
  out.reserve(recent.size());
  for (const auto& [at, k] : recent)
    out.push_back(Headline{headlineId(items[k].link, items[k].title), items[k].title, items[k].link, at});
  return out;
}

}  // namespace news
}  // namespace tw
