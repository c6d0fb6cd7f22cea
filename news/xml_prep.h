#pragma once
// Getting a feed's bytes ready for the XML parser: one character set
// (UTF-8), and only the entities XML knows.
#include <string>
#include <string_view>

namespace tw::news {

// The document in UTF-8. A byte-order mark decides the encoding (UTF-8,
// UTF-16LE, UTF-16BE) and is dropped; otherwise the encoding declared in the
// XML declaration is converted from (ISO-8859-1 read as windows-1252 and
// EUC-KR as its superset CP949, the way browsers read those labels). A
// document without a declaration, or with a character set this machine
// cannot convert, is taken as UTF-8. Bytes that do not decode become U+FFFD.
std::string toUtf8(std::string_view doc);

// The encoding named in the document's XML declaration, or "" when none.
std::string declaredEncoding(std::string_view doc);

// Rewrites the HTML named references that XML does not define ("&nbsp;",
// "&eacute;", ...) as numeric ones, so the XML parser reads them. The five
// XML entities, unknown names, CDATA sections, comments and processing
// instructions are left alone.
std::string numericEntities(std::string doc);

}  // namespace tw::news
