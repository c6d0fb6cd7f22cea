#pragma once
// Text helpers for what feeds carry: HTML character references, UTF-8 that
// may be broken, and Unicode white space.
#include <string>
#include <string_view>

namespace tw::news {

// Appends the UTF-8 form of a code point; surrogates and values past
// U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// Decodes HTML character references the way a browser reads text: named ones
// (with ";", and the legacy names without it), decimal and hexadecimal ones
// (with the browser's replacements for 0, surrogates, out-of-range values and
// the C1 range). Anything that is no reference stays as it is.
std::string unescapeHtml(std::string_view text);

// The text with every byte sequence that is not valid UTF-8 replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// True for the code points Unicode counts as white space.
bool isUnicodeSpace(char32_t cp);

// Decodes one UTF-8 sequence at text[i]; advances i. A broken sequence reads
// as U+FFFD and advances one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

}  // namespace tw::news
