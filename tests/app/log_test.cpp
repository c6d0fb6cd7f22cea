// The log file: folder, rotation, start line; the plain and structured formats.
#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#include "app/crash_handler.h"
#include "base/log.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

// openLog redirects standard error, so each run happens in a child process.
void openLogInChild(const std::string& configDir, const std::string& line) {
  EXPECT_EXIT(
      {
        if (!openLog(configDir, 4242, std::chrono::system_clock::now())) _exit(3);
        logLine(line);
        logRecord(Level::Info, "window shown", {{"name", "bar"}, {"title", "Tickwell settings"}});
        logRecord(Level::Debug, "hidden detail");
        std::fprintf(stderr, "from stderr\n");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Log, FirstRunThenRotation) {
  test::TempDir dir(test::TempDir::sharedWithChild);
  std::string config = dir.file("config/deep");  // missing parents are created
  openLogInChild(config, "first run");
  std::string log = dir.read("config/deep/Tickwell/log.txt");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "config/deep/Tickwell/log-prev.txt"));
  std::regex start(R"(^---- start \d{4}-\d\d-\d\d \d\d:\d\d:\d\d · pid 4242\n)");
  EXPECT_TRUE(std::regex_search(log, start)) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\d{4}/\d\d/\d\d \d\d:\d\d:\d\d first run\n)"))) << log;
  EXPECT_NE(log.find("level=INFO msg=\"window shown\" name=bar title=\"Tickwell settings\""), std::string::npos) << log;
  EXPECT_EQ(log.find("hidden detail"), std::string::npos);
  EXPECT_NE(log.find("from stderr\n"), std::string::npos);

  openLogInChild(config, "second run");
  EXPECT_EQ(dir.read("config/deep/Tickwell/log-prev.txt"), log);
  std::string second = dir.read("config/deep/Tickwell/log.txt");
  EXPECT_NE(second.find("second run"), std::string::npos);
  EXPECT_EQ(second.find("first run"), std::string::npos);

  // From the third run on, the previous log is there to be replaced.
  openLogInChild(config, "third run");
  EXPECT_EQ(dir.read("config/deep/Tickwell/log-prev.txt"), second);
  std::string third = dir.read("config/deep/Tickwell/log.txt");
  EXPECT_NE(third.find("third run"), std::string::npos);
  EXPECT_EQ(third.find("second run"), std::string::npos);
}

TEST(Log, LinesBeforeTheFileOpensFollowItsStartLine) {
  test::TempDir dir(test::TempDir::sharedWithChild);
  EXPECT_EXIT(
      {
        logLine("settings.json: not valid JSON — starting with the built-in settings");
        if (!openLog(dir.str(), 7, std::chrono::system_clock::now())) _exit(3);
        logLine("after");
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  std::string log = dir.read("Tickwell/log.txt");
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^---- start [^\n]* · pid 7\n(.*\n)*\d{4}/\d\d/\d\d \d\d:\d\d:\d\d settings.json: not valid JSON)")))
      << log;
  EXPECT_LT(log.find("settings.json"), log.find("after")) << log;
}

TEST(Log, NoConfigFolderMeansNoLogFile) {
  EXPECT_FALSE(openLog("", 1, std::chrono::system_clock::now()).has_value());
}

TEST(Log, UnwritableFolderMeansNoLogFile) {
  test::TempDir dir;
  dir.write("file", "x");  // a file where the folder should go
  EXPECT_FALSE(openLog(dir.file("file"), 1, std::chrono::system_clock::now()).has_value());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Log, OutsideTextCannotStartALineOfItsOwn) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"https://feed.example/rss\n2027/01/03 12:00:00 [kis] forged", "https://feed.example/rss\\n2027/01/03 12:00:00 [kis] forged"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\\there"},
      {"bell\x07 esc\x1b[31m del\x7f", "bell\\x07 esc\\x1b[31m del\\x7f"},
      {"next\u0085line", "next\\u0085line"},
      {"c1\u009bcsi", "c1\\u009bcsi"},
      {"line\u2028para\u2029end", "line\\u2028para\\u2029end"},
      {"기간이 만료된 token 입니다.", "기간이 만료된 token 입니다."},
      {"\u00A0no-break and é stay", "\u00A0no-break and é stay"},
      {"broken \xE2\x80 utf-8 \xC2", "broken \xE2\x80 utf-8 \xC2"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(logSafe(c.in), c.want) << c.in;

  // logf escapes every text it fills in, whatever its type; the format itself
  // and numbers are kept.
  std::vector<std::string> lines;
  setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  const std::string address = "https://x.example/a\nforged";
  const char* sym = "BTC\r\n";
  logf("[news] {}: {} ({}, {})", address, std::string_view("HTTP 404\nmore"), sym, 42);
  setLogSink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].find('\n'), lines[0].size() - 1) << lines[0];
  EXPECT_NE(lines[0].find(" [news] https://x.example/a\\nforged: HTTP 404\\nmore (BTC\\r\\n, 42)\n"), std::string::npos)
      << lines[0];
}

TEST(CrashHandler, FatalSignalWritesFatalErrorAndFrames) {
  EXPECT_DEATH(
      {
        installCrashHandler();
        std::raise(SIGSEGV);
      },
      "fatal error: Segmentation fault\n");
}
#endif

}  // namespace
}  // namespace tw
