#pragma once
// White space as Unicode counts it (the White_Space property), for text that
// people paste: a no-break space or an ideographic space copied with a key
// is as much padding as an ASCII space.
#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// The length in bytes of the white-space character that starts s in UTF-8;
// 0 when s does not start with one.
std::size_t unicodeSpaceAt(std::string_view s);

// The length in bytes of the white-space character that ends s; 0 when none.
std::size_t unicodeSpaceBefore(std::string_view s);

// s without the Unicode white space at either end.
std::string trimUnicodeSpace(std::string_view s);

}  // namespace tw
