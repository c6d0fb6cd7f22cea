#pragma once
// Unicode case folding, for matching text without regard to case: keywords
// in headlines of any language ("übernahme" in "ÜBERNAHME der Bank",
// "straße" in "STRASSE").
#include <string>
#include <string_view>

namespace tw {

// The text with every code point replaced by its full case folding (the C
// and F mappings of Unicode's CaseFolding.txt), in UTF-8. Bytes that are not
// UTF-8 become U+FFFD.
std::string foldCase(std::string_view utf8);

}  // namespace tw
