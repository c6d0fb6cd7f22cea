#include "tools/harness/options.h"

#include <gtest/gtest.h>

namespace tw::harness {
namespace {

TEST(HarnessOptions, TakesEachOptionInBothForms) {
  auto o = parseOptions({"--data", "/tmp/d", "--endpoints=/tmp/e.json", "--monitors", "1280x1024@1.5,800x600",
                         "--port=39000"});
  ASSERT_TRUE(o) << o.error();
  EXPECT_EQ(o->data, "/tmp/d");
  EXPECT_EQ(o->endpoints, "/tmp/e.json");
  EXPECT_EQ(o->monitors, "1280x1024@1.5,800x600");
  EXPECT_EQ(o->port, 39000);
}

TEST(HarnessOptions, DefaultsToOneFullHdMonitorAndAFreePort) {
  auto o = parseOptions({});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->data, "");
  EXPECT_EQ(o->endpoints, "");
  EXPECT_EQ(o->monitors, "1920x1080");
  EXPECT_EQ(o->port, 0);
}

TEST(HarnessOptions, RefusesWhatItCannotUse) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--verbose"}, "unknown option --verbose"},
      {{"data"}, "unknown option data"},
      {{"--data"}, "--data needs a value"},
      {{"--data="}, "--data needs a folder"},
      {{"--port", "http"}, "--port needs a number from 0 to 65535"},
      {{"--port", "65536"}, "--port needs a number from 0 to 65535"},
      {{"--port", "-1"}, "--port needs a number from 0 to 65535"},
      {{"--port", "80x"}, "--port needs a number from 0 to 65535"},
  };
  for (auto& c : cases) {
    auto o = parseOptions(c.args);
    ASSERT_FALSE(o) << c.args[0];
    EXPECT_EQ(o.error(), c.error);
  }
}

}  // namespace
}  // namespace tw::harness
