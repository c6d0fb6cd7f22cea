// Case folding over the scripts headlines come in.
#include <gtest/gtest.h>

#include "base/case_fold.h"

namespace tw {
namespace {

TEST(CaseFold, FoldsEveryScriptThatHasCase) {
  struct {
    const char* text;
    const char* folded;
  } cases[] = {
      {"ASCII Only 123", "ascii only 123"},
      {"\xC3\x9C" "BERNAHME der Bank", "\xC3\xBC" "bernahme der bank"},                // Ü
      {"\xC3\x89lection \xC3\xA0 la BCE", "\xC3\xA9lection \xC3\xA0 la bce"},          // É
      {"STRASSE Stra\xC3\x9F" "e", "strasse strasse"},                                 // ß folds to ss
      {"\xE1\xBA\x9E", "ss"},                                                          // capital ẞ
      {"\xCE\x9A\xCE\x95\xCE\xA1\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBA\xCE\xB5\xCF\x81\xCE\xB4\xCE\xBF\xCF\x83"},  // ΚΕΡΔΟΣ
      {"\xCF\x82", "\xCF\x83"},                                                        // final sigma
      {"\xD0\x91\xD0\x90\xD0\x9D\xD0\x9A", "\xD0\xB1\xD0\xB0\xD0\xBD\xD0\xBA"},        // БАНК
      {"\xC4\x80\xC4\x81\xC4\x82", "\xC4\x81\xC4\x81\xC4\x83"},                        // Ā ā Ă: the alternating pairs
      {"\xEF\xAC\x81nance", "finance"},                                                // the fi ligature
      {"\xEA\xB8\xB0\xEC\xA4\x80\xEA\xB8\x88\xEB\xA6\xAC", "\xEA\xB8\xB0\xEC\xA4\x80\xEA\xB8\x88\xEB\xA6\xAC"},  // Hangul: no case
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                        // Deseret, past the BMP
      {"\xEF\xBC\xA1\xEF\xBC\xA2", "\xEF\xBD\x81\xEF\xBD\x82"},                        // full-width ＡＢ
      {"bad \xFF bytes \xC3", "bad \xEF\xBF\xBD bytes \xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foldCase(c.text), c.folded) << c.text;
}

TEST(CaseFold, FoldedTextFoldsToItself) {
  const std::string mixed = "\xC3\x9C\xC3\x9F\xCE\xA3\xD0\x96\xE1\xBA\x9E\xEF\xAC\x81" "ABC";
  EXPECT_EQ(foldCase(foldCase(mixed)), foldCase(mixed));
}

}  // namespace
}  // namespace tw
