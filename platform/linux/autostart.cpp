#include "platform/linux/autostart.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/files.h"
#include "platform/platform.h"

namespace tw::linux_shell {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string ownExecutable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

}  // namespace

std::string autostartPath(const std::string& name) {
  std::string config = userConfigDir();
  if (config.empty()) return "";
  return joinPath(joinPath(config, "autostart"), lower(name) + ".desktop");
}

std::string autostartExec(const std::string& executable) {
  // Quoted as the desktop-entry format asks: inside double quotes a
  // backslash goes before ", `, $ and \; "%" doubles as field codes would;
  // then the value itself escapes backslashes once more.
  std::string quoted = "\"";
  for (char c : executable) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

Result<void> enableAutostart(const std::string& name, const std::string& description) {
  std::string path = autostartPath(name);
  if (path.empty()) return fail("no configuration folder");
  std::string exe = ownExecutable();
  if (exe.empty()) return fail("the program's own path is unknown");
  // A line break in the path would end the Exec line and start another key.
  if (exe.find_first_of("\r\n") != std::string::npos) return fail("the program's path cannot be written");
  auto made = makeDirs(std::filesystem::path(path).parent_path().string());
  if (!made) return made;
  std::string text = "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + description +
                     "\nExec=" + autostartExec(exe) + "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return writeFileAtomic(path, text);
}

Result<void> disableAutostart(const std::string& name) {
  std::string path = autostartPath(name);
  if (path.empty()) return fail("no configuration folder");
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail("cannot remove " + path);
  return {};
}

bool autostartOn(const std::string& name) {
  std::string path = autostartPath(name);
  return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

}  // namespace tw::linux_shell
