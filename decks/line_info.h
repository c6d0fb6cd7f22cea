#pragma once
// One line of the bars' layout, as the pages receive it. The layout (a list
// of LineInfo) is the one map from bar lines to quote keys: a line's number
// everywhere is its 1-based position in that list.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/json.h"

namespace tw {

struct LineInfo {
  std::string Name;               // line label: deck name or a built-in name
  std::string Kind;               // "crypto", "stock", "news" or "index"
  std::string Sub;                // "24/7", "BROKER", "NEWS" or "DEMO"
  std::vector<std::string> Keys;  // quote keys in display order
  bool Owned = false;             // built from one of the user's decks
  int64_t Src = 0;                // the deck's slot 1–6; 0 for built-in lines
  int64_t Bar = 1;                // 1 or 2
  int64_t Sty = 0;                // line style slot 0–5
  std::vector<std::string> Pins;  // keys on the line only because an alert watches them

  bool operator==(const LineInfo&) const = default;
};

// JSON keys in field order; "pins" only when the list is not empty.
void to_json(Json& j, const LineInfo& l);
void from_json(const Json& j, LineInfo& l);

// The layout as one JSON array, and as its compact text (what relayout
// compares to tell whether anything changed).
Json layoutJson(const std::vector<LineInfo>& layout);
std::string layoutText(const std::vector<LineInfo>& layout);

}  // namespace tw
