#pragma once
// The index worker's request form.
#include <string>
#include <string_view>

namespace tw {

// The source label of every index quote the worker writes.
inline constexpr std::string_view kIndexSource = "Yahoo Finance · delayed · demo";

// A chart symbol percent-encoded as one path segment: letters, digits and
// - _ . ~ $ & + : = @ stay; every other byte becomes %XX (upper-case hex).
std::string chartSegment(std::string_view symbol);

}  // namespace tw
