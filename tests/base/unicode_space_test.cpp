// Unicode white space at the ends of pasted text: every White_Space
// character goes, in any mix; other characters, broken UTF-8 and spaces
// inside stay.
#include <gtest/gtest.h>

#include "base/unicode_space.h"

namespace tw {
namespace {

TEST(UnicodeSpace, TrimsEveryWhiteSpaceCharacterAtTheEnds) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {" \t\r\n\v\fkey\f\v\n\r\t ", "key"},
      {"\u00A0key\u00A0", "key"},
      {"\u0085\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200Akey", "key"},
      {"key\u2028\u2029\u202F\u205F\u3000", "key"},
      {"\u3000 \u00A0", ""},
      {"", ""},
      {"a\u00A0b", "a\u00A0b"},                // inside stays
      {"\u200Bkey\uFEFF", "\u200Bkey\uFEFF"},  // zero-width space and BOM are not white space
      {"키 ", "키"},
      {"\xC2", "\xC2"},                      // a lone lead byte
      {"key\xA0", "key\xA0"},                // a Latin-1 no-break space is no UTF-8
      {"\xE3\x80", "\xE3\x80"},              // a cut-off ideographic space
      {"x\xE2\x80\xA8", "x"},
  };
  for (auto& c : cases) EXPECT_EQ(trimUnicodeSpace(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace tw
