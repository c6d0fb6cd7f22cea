// Secrets go to the Secret Service (the session's keyring) and come back.
#include "shell_fixture.h"

namespace tw::test {
namespace {

using CredentialTest = ShellTest;

TEST_F(CredentialTest, WrittenReadAndDeleted) {
  const std::string target = "Tickwell/channel/test " + std::to_string(::getpid());
  ASSERT_FALSE(desktop->credRead(target).has_value());
  auto w = desktop->credWrite(target, "s3cret \xE2\x9C\x93");
  ASSERT_TRUE(w.ok()) << w.error();
  EXPECT_EQ(desktop->credRead(target), "s3cret \xE2\x9C\x93");
  // Writing again replaces the secret; other targets are untouched.
  ASSERT_TRUE(desktop->credWrite(target, "second").ok());
  ASSERT_TRUE(desktop->credWrite(target + " other", "other").ok());
  EXPECT_EQ(desktop->credRead(target), "second");
  ASSERT_TRUE(desktop->credDelete(target).ok());
  EXPECT_FALSE(desktop->credRead(target).has_value());
  EXPECT_EQ(desktop->credRead(target + " other"), "other");
  EXPECT_TRUE(desktop->credDelete(target + " other").ok());
  EXPECT_TRUE(desktop->credDelete(target).ok()) << "deleting what is gone is no error";
}

}  // namespace
}  // namespace tw::test
