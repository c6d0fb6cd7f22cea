// Handing a symbol to the trading program on the fake platform: finding its
// window, raising it or starting the program, and every step recorded.
#include <filesystem>
#include <fstream>

#include "links/hand_off.h"
#include "links_fixture.h"
#include "support/temp_dir.h"

namespace tw {
namespace {

struct HandOffTest : test::LinksFixture {
  HandOff to() { return HandOff{*fake.shell, *fake.os, [this] { ++cardClosed; }}; }
};

TopWindow window(NativeHandle h, int64_t pid, std::string title = "Hero 4", bool visible = true, NativeHandle owner = 0) {
  TopWindow w;
  w.handle = h;
  w.pid = pid;
  w.title = std::move(title);
  w.visible = visible;
  w.owner = owner;
  return w;
}

TEST(HtsName, LastElementWithoutItsExtension) {
  struct {
    const char* path;
    const char* want;
  } cases[] = {
      {"C:\\Program Files\\Hero\\hero4.exe", "hero4"},
      {"/opt/hero/hero4", "hero4"},
      {"/opt/hero.d/hero4", "hero4"},  // a dot in a folder is no extension
      {"/opt/hero/hero.v4.AppImage", "hero.v4"},
      {"C:/mixed\\seps/trader.EXE", "trader"},
      {"hero4.exe", "hero4"},
      {"", ""},
  };
  for (auto& c : cases) EXPECT_EQ(htsName(c.path), c.want) << c.path;
}

TEST_F(HandOffTest, FindsTheFirstShownOwnerlessTitledWindowOfTheProgram) {
  const std::string path = "/opt/Hero/hero4";
  fake.os->setProcessImage(10, "/usr/bin/other");
  fake.os->setProcessImage(20, "/opt/Hero/hero4");
  fake.os->setProcessImage(30, "/OPT/hero/HERO4");
  struct {
    const char* what;
    std::vector<TopWindow> windows;
    std::optional<NativeHandle> want;
  } cases[] = {
      {"none open", {}, std::nullopt},
      {"another program's window", {window(1, 10)}, std::nullopt},
      {"the program's window", {window(1, 10), window(2, 20)}, 2},
      {"the first of two, front to back", {window(3, 20), window(2, 20)}, 3},
      {"a hidden one is passed over", {window(3, 20, "Hero 4", false), window(2, 20)}, 2},
      {"an owned dialog is passed over", {window(3, 20, "Order", true, 2), window(2, 20)}, 2},
      {"an untitled one is passed over", {window(3, 20, ""), window(2, 20)}, 2},
      {"the path compared ignoring case", {window(4, 30)}, 4},
      {"a window without a process", {window(5, 0)}, std::nullopt},
      {"a process whose image cannot be read", {window(6, 99)}, std::nullopt},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake.os->setTopWindows(c.windows);
    EXPECT_EQ(programWindow(*fake.os, path), c.want);
  }
  fake.os->setTopWindows({window(2, 20)});
  EXPECT_EQ(programWindow(*fake.os, ""), std::nullopt) << "no program chosen";
}

TEST_F(HandOffTest, FindsTheProgramChosenThroughALink) {
  // A process names its executable file; the user may have picked a link to it.
  test::TempDir dir;
  auto real = std::filesystem::path(dir.str()) / "hero-4.2" / "hero4";
  std::filesystem::create_directories(real.parent_path());
  std::ofstream(real) << "#!/bin/sh\n";
  auto link = std::filesystem::path(dir.str()) / "hero4";
  std::filesystem::create_symlink(real, link);
  fake.os->setProcessImage(20, std::filesystem::canonical(real).string());
  fake.os->setTopWindows({window(7, 20)});
  EXPECT_EQ(programWindow(*fake.os, link.string()), NativeHandle{7});
}

TEST_F(HandOffTest, RunningProgramIsRaisedNotStartedAgain) {
  fake.os->setProcessImage(20, "/opt/hero/hero4");
  fake.os->setTopWindows({window(1, 10), window(2, 20)});
  sendToHTS(to(), "/opt/hero/hero4", "BTC");
  EXPECT_EQ(fake.shell->clipboard(), "BTC");
  EXPECT_EQ(cardClosed, 1);
  EXPECT_EQ(fake.os->activated(), std::vector<NativeHandle>{2});
  EXPECT_TRUE(fake.os->started().empty());
  auto sent = fake.shell->eventsNamed("htssent");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].data, "BTC copied — paste it in hero4");
  EXPECT_EQ(sent[0].window, "") << "to every window";
}

TEST_F(HandOffTest, ProgramNotRunningIsStartedWithoutArguments) {
  fake.os->setProcessImage(10, "/usr/bin/other");
  fake.os->setTopWindows({window(1, 10)});
  sendToHTS(to(), "/opt/hero/hero4", "005930");
  ASSERT_EQ(fake.os->started().size(), 1u);
  EXPECT_EQ(fake.os->started()[0].path, "/opt/hero/hero4");
  EXPECT_TRUE(fake.os->started()[0].args.empty());
  EXPECT_TRUE(fake.os->activated().empty());
  EXPECT_EQ(fake.shell->clipboard(), "005930");
  EXPECT_EQ(sentTexts(), std::vector<std::string>{"005930 copied — paste it in hero4"});
}

TEST_F(HandOffTest, ProgramThatCannotStartIsStillToldAbout) {
  fake.os->failStart(true);
  sendToHTS(to(), "/opt/gone/hero4", "ETH");
  EXPECT_EQ(fake.shell->clipboard(), "ETH");
  EXPECT_EQ(cardClosed, 1);
  EXPECT_EQ(sentTexts(), std::vector<std::string>{"ETH copied — paste it in hero4"});
}

TEST_F(HandOffTest, NoProgramNoSteps) {
  sendToHTS(to(), "", "BTC");
  EXPECT_TRUE(fake.shell->clipboard().empty());
  EXPECT_EQ(cardClosed, 0);
  EXPECT_TRUE(fake.os->started().empty());
  EXPECT_TRUE(fake.os->activated().empty());
  EXPECT_TRUE(fake.shell->events().empty());
}

TEST_F(HandOffTest, ChoosingAsksForAProgramFile) {
  fake.shell->answerOpenDialog("/opt/hero/hero4");
  EXPECT_EQ(chooseProgram(*fake.shell), "/opt/hero/hero4");
  EXPECT_EQ(chooseProgram(*fake.shell), std::nullopt) << "cancelled";
  auto dialogs = fake.shell->openDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, "Choose your HTS or trading program");
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].name, "Programs");
  EXPECT_TRUE(dialogs[0].filters[0].programs);
}

}  // namespace
}  // namespace tw
