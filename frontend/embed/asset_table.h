#pragma once
// The table of embedded page files that embed.mjs generates from
// frontend/dist, sorted by path.
#include <cstddef>
#include <span>
#include <string_view>

namespace tw::assets {

struct Entry {
  std::string_view path;  // "/index.html", "/assets/index-1a2b3c.js"
  const unsigned char* data;
  std::size_t size;
};

std::span<const Entry> table();

}  // namespace tw::assets
