#include "tools/harness/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace tw::harness {
namespace {

// The program keeps its files in configDir/Tickwell: that must be the data folder.
std::string programFolder(const DataFolder& f) { return joinPath(f.configDir(), "Tickwell"); }

TEST(DataFolder, AnyFolderBecomesTheProgramsDataFolder) {
  test::TempDir tmp;
  std::string data = tmp.file("run1/data");
  std::string config;
  {
    auto f = DataFolder::prepare(data);
    ASSERT_TRUE(f) << f.error();
    config = f->configDir();
    ASSERT_TRUE(writeFileAtomic(joinPath(programFolder(*f), "settings.json"), "{}"));
    EXPECT_TRUE(fs::exists(fs::path(data) / "settings.json"));
  }
  // The link goes at the end; the data stays.
  EXPECT_FALSE(fs::exists(config));
  EXPECT_TRUE(fs::exists(fs::path(data) / "settings.json"));
}

TEST(DataFolder, AFolderNamedTickwellIsUsedAsItIs) {
  test::TempDir tmp;
  auto f = DataFolder::prepare(tmp.file("Tickwell"));
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(fs::path(f->configDir()), fs::canonical(tmp.path()));
  EXPECT_TRUE(fs::is_directory(tmp.file("Tickwell")));
}

TEST(DataFolder, NoFolderGivenMeansAThrowAwayOne) {
  std::string data, config;
  {
    auto f = DataFolder::prepare("");
    ASSERT_TRUE(f) << f.error();
    data = f->data();
    config = f->configDir();
    EXPECT_EQ(data, programFolder(*f));
    EXPECT_TRUE(fs::is_directory(data));
  }
  EXPECT_FALSE(fs::exists(config));
}

TEST(DataFolder, FailsWhereNoFolderCanBeMade) {
  test::TempDir tmp;
  tmp.write("file", "x");
  auto f = DataFolder::prepare(tmp.file("file/data"));
  EXPECT_FALSE(f);
}

}  // namespace
}  // namespace tw::harness
