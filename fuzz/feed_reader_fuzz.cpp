// libFuzzer entry point for the feed reader: any bytes a server might send as
// a feed, through character-set conversion, the entity pass, the lenient
// markup reader, item gathering, title cleaning, dates and the headline cut.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "news/dates.h"
#include "news/feed_reader.h"
#include "news/headline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto items = tw::news::readFeed(body);
  if (items) {
    const tw::WallTime now{std::chrono::seconds{1'800'000'000}};
    auto heads = tw::news::headlinesOf(*items, now);
    if (heads.size() > tw::news::kHeadsPerFeed) __builtin_trap();
    for (const auto& item : *items)
      if (item.title.empty()) __builtin_trap();
  }
  // The text helpers on their own, with the raw bytes.
  (void)tw::news::parseWhen(body.substr(0, 64));
  (void)tw::news::clean(body.substr(0, 4096));
  return 0;
}
