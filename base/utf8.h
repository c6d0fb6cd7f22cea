#pragma once
// UTF-8 one code point at a time, as every reader of outside text needs it:
// broken sequences read as U+FFFD instead of stopping the reader.
#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

inline constexpr char32_t kUtf8Replacement = 0xFFFD;

// Appends the UTF-8 form of a code point; surrogates and values past
// U+10FFFF become U+FFFD.
void appendUtf8(std::string& out, char32_t cp);

// Decodes one UTF-8 sequence at text[i]; advances i. A broken sequence
// (overlong, a surrogate, past U+10FFFF, cut short) reads as U+FFFD and
// advances one byte.
char32_t nextCodePoint(std::string_view text, std::size_t& i);

// True for the code points Unicode counts as white space (White_Space).
bool isUnicodeSpace(char32_t cp);

}  // namespace tw
