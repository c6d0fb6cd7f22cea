// libFuzzer entry point for the published decks: the text of "lines.json"
// (or the lines a studio publishes) read into line records and laid out on
// the bars. Lines that read must write out as a text that reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decks/layout.h"
#include "decks/studio_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto lines = tw::parseLines(text);
  // The publish path: the page's argument arrives as a JSON value, read by
  // the bridge's reader.
  auto doc = tw::parseJson(text);
  if (!doc.is_discarded()) {
    auto published = tw::linesFromJson(doc);
    if (static_cast<bool>(published) != static_cast<bool>(lines)) __builtin_trap();
  }
  if (!lines) return 0;
  // A count that reads is a count that stays: never wrapped past the signed range.
  for (const auto& l : *lines)
    for (const auto& p : l.Parts)
      if (p.Rule && p.Rule->N < 0 && text.find('-') == std::string::npos) __builtin_trap();
  (void)tw::checkLines(*lines);
  std::string written = tw::linesText(*lines);
  auto again = tw::parseLines(written);
  if (!again || tw::linesText(*again) != written) __builtin_trap();
  auto layout = tw::makeLayout(*lines, {}, true, nullptr);
  (void)tw::layoutCoins(layout);
  (void)tw::layoutStocks(layout, *lines);
  return 0;
}
