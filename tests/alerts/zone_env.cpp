// Sets the test zone before any test of this program runs.
#include <gtest/gtest.h>

#include "local_zone.h"

namespace {

struct ZoneEnvironment : ::testing::Environment {
  void SetUp() override {
    ::setenv("TZ", tw::test::kTestZone, 1);
    ::tzset();
  }
};

[[maybe_unused]] auto* const zoneEnvironment = ::testing::AddGlobalTestEnvironment(new ZoneEnvironment);

}  // namespace
