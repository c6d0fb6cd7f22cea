#pragma once
#include <string>

namespace tw::harness {

// The Content-Type of a page file by its name's ending.
std::string contentType(const std::string& path);

}  // namespace tw::harness
