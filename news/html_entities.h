#pragma once
// The HTML named character references (&amp;, &nbsp;, &eacute;, ...), the
// table generated into html_entities.cpp.
#include <cstddef>
#include <string_view>

namespace tw::news {

struct HtmlEntity {
  const char* name;  // without "&" and ";"
  char32_t first;    // the code point it stands for
  char32_t second;   // a second code point for the few that need two; 0 otherwise
  bool bare;         // also read without the closing ";" (the legacy names)
};

extern const HtmlEntity kHtmlEntities[];
extern const std::size_t kHtmlEntityCount;

// The entity named exactly name (case matters), or nullptr.
const HtmlEntity* findEntity(std::string_view name);

}  // namespace tw::news
