// The shell's small services: browser, start at sign-in, clipboard, windows.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/linux/autostart.h"
#include "shell_fixture.h"

namespace tw::test {
namespace {

using ServicesTest = ShellTest;

TEST_F(ServicesTest, OnlyWebAddressesOpen) {
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "--help", "", "http://", "ftp://x"})
    EXPECT_FALSE(shell->openURL(bad).ok()) << bad;
}

TEST_F(ServicesTest, AFolderOpensInTheDesktopsFileManagerByItsAbsolutePath) {
  // An opener of the test's own stands in for xdg-open and writes down its arguments.
  const std::string bin = home.file("bin"), marker = home.file("opened.txt");
  ASSERT_TRUE(makeDirs(bin));
  home.write("bin/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + marker + "'\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (bin + ":" + path).c_str(), 1);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(home.path());

  // A folder whose name looks like an option still reaches the opener as a path.
  ASSERT_TRUE(makeDirs(home.file("-data folder")));
  auto opened = shell->openFolder("-data folder");
  std::filesystem::current_path(cwd);
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(opened.ok()) << opened.error();
  ASSERT_TRUE(waitFor([&] { return readFile(marker).value_or("").size() > 0; }));
  EXPECT_EQ(readFile(marker).value_or(""), home.file("-data folder") + "\n");
}

TEST_F(ServicesTest, AutostartEntryHoldsTheQuotedProgramPath) {
  options.name = "Tickwell";
  runShell([&] {
    ASSERT_FALSE(shell->autostartEnabled());
    ASSERT_TRUE(shell->setAutostart(true).ok());
    EXPECT_TRUE(shell->autostartEnabled());
    std::string path = home.file("config") + "/autostart/tickwell.desktop";
    std::string text = readFile(path).value_or("");
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nExec=\"" + exe + "\"\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_TRUE(shell->setAutostart(false).ok());
    EXPECT_FALSE(shell->autostartEnabled());
    EXPECT_TRUE(shell->setAutostart(false).ok()) << "switching off twice is fine";
  });
}

TEST(AutostartExec, QuotesWhatTheDesktopEntryFormatReads) {
  using linux_shell::autostartExec;
  EXPECT_EQ(autostartExec("/opt/tickwell/tickwell"), "\"/opt/tickwell/tickwell\"");
  EXPECT_EQ(autostartExec("/home/a b/tick well"), "\"/home/a b/tick well\"");
  // Inside quotes ", `, $ and \ are escaped, % doubles; then \ doubles again.
  EXPECT_EQ(autostartExec("/x/$HOME\"`%\\"), "\"/x/\\\\$HOME\\\\\"\\\\`%%\\\\\\\\\"");
}

TEST_F(ServicesTest, ClipboardHoldsTheText) {
  runShell([&] {
    shell->setClipboard("BTC 97 000 ✓");
    std::string got;
    shell->runOnUi([&] {
      gchar* t = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
      got = t ? t : "";
      g_free(t);
    });
    EXPECT_EQ(got, "BTC 97 000 ✓");
  });
}

TEST_F(ServicesTest, ClosingSettingsOnlyHidesItAndOtherWindowsClose) {
  WindowOptions settings;
  settings.name = "settings";
  settings.title = "Tickwell settings";
  settings.width = 500;
  settings.height = 400;
  Window* win = shell->createWindow(settings);
  win->onClosing([win] {
    win->hide();
    return true;
  });
  WindowOptions span = settings;
  span.name = "bar-s1";
  Window* spanWin = shell->createWindow(span);
  runShell([&] {
    OtherClient x;
    win->show();
    ASSERT_TRUE(waitFor([&] { return x.viewable(win->handle()); }));
    // The close button: the window manager sends WM_DELETE_WINDOW.
    x.askToClose(win->handle());
    EXPECT_TRUE(waitFor([&] { return !x.viewable(win->handle()); }));
    EXPECT_EQ(shell->window("settings"), win) << "the window must stay alive";
    win->show();
    EXPECT_TRUE(waitFor([&] { return x.viewable(win->handle()); }));

    spanWin->close();
    EXPECT_EQ(shell->window("bar-s1"), nullptr);
    EXPECT_EQ(shell->windows().size(), 1u);
    EXPECT_FALSE(spanWin->visible());
  });
}

TEST_F(ServicesTest, NotificationWithoutADaemonIsAnError) {
  auto r = shell->notify("t1", "Tickwell", "BTC above 100 000");
  EXPECT_FALSE(r.ok());
}

}  // namespace
}  // namespace tw::test
