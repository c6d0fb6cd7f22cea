#include "platform/linux/linux_desktop.h"

#include <unistd.h>

#include <filesystem>

#include "platform/linux/spawn.h"

namespace tw::linux_shell {

std::string LinuxDesktop::processImagePath(int64_t pid) {
  if (pid <= 0) return "";
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  return ec ? std::string() : p.string();
}

int64_t LinuxDesktop::ownPid() { return ::getpid(); }

Result<void> LinuxDesktop::startProgram(const std::string& path, const std::vector<std::string>& args) {
  return spawnDetached(path, args);
}

}  // namespace tw::linux_shell
