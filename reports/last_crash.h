#pragma once
// The crash of the previous run, as its log ("log-prev.txt") recorded it.
#include <string>

namespace tw {

// "crash: " + the first line of the first "panic: " or "fatal error: " record
// (160 bytes at most) + " · " + up to eight frame names joined with " < ";
// "" when the previous log is missing or holds neither.
std::string lastCrash(const std::string& dataDir);

// The same summary from a log's text.
std::string crashSummary(const std::string& log);

}  // namespace tw
