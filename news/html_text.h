#pragma once
// Text helpers for what feeds carry: HTML character references, UTF-8 that
// may be broken, and Unicode white space.
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tw::news {

using ::tw::appendUtf8;
using ::tw::isUnicodeSpace;
using ::tw::nextCodePoint;

// Decodes HTML character references the way a browser reads text: named ones
// (with ";", and the legacy names without it), decimal and hexadecimal ones
// (with the browser's replacements for 0, surrogates, out-of-range values and
// the C1 range). Anything that is no reference stays as it is.
std::string unescapeHtml(std::string_view text);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);

}  // namespace tw::news
