#pragma once
// The harness's command line.
#include <string>
#include <vector>

#include "platform/result.h"

namespace tw::harness {

struct Options {
  std::string data;       // the data folder; "" for a throw-away one
  std::string endpoints;  // JSON file of endpoint name → base address; "" for the defaults
  std::string monitors = "1920x1080";
  int port = 0;           // 0 picks a free port
};

// Parses "--data DIR --endpoints FILE --monitors LIST --port N" (each
// optional, also as --name=value).
Result<Options> parseOptions(const std::vector<std::string>& args);

extern const char* const usage;

}  // namespace tw::harness
