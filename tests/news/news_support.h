#pragma once
// Shared pieces of the news tests: the feed corpus beside them and UTC times.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/clock.h"

namespace tw::test {

// The folder of these tests: ctest names it in TICKWELL_TEST_DIR; run by
// hand from the build tree, the source tree's copy is found beside it.
inline std::string testDir() {
  if (const char* dir = std::getenv("TICKWELL_TEST_DIR"); dir && *dir) return dir;
  return "../../tests/news";
}

inline std::string corpusFile(const std::string& name) {
  std::ifstream in(testDir() + "/feeds/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A UTC time from its parts.
inline WallTime utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0) {
  using namespace std::chrono;
  return time_point_cast<WallTime::duration>(sys_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} +
                                             seconds{s});
}

}  // namespace tw::test
