#include "links/hand_off.h"

#include <filesystem>
#include <map>

namespace tw {
namespace {

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A process's image path names the file itself; the chosen path may be a
// link to it (a program picked through a launcher link in a bin folder).
std::string resolved(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? path : p.string();
}

}  // namespace

std::string htsName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::optional<NativeHandle> programWindow(DesktopOS& os, const std::string& path) {
  if (path.empty()) return std::nullopt;
  const std::string real = resolved(path);
  std::map<int64_t, bool> isProgram;  // by process: several windows share one
  for (const TopWindow& w : os.topWindows()) {
    if (!w.visible || w.owner != 0 || w.title.empty() || w.pid <= 0) continue;
    auto known = isProgram.find(w.pid);
    if (known == isProgram.end()) {
      std::string image = os.processImagePath(w.pid);
      bool same = !image.empty() && (sameIgnoringCase(image, path) || sameIgnoringCase(image, real));
      known = isProgram.emplace(w.pid, same).first;
    }
    if (known->second) return w.handle;
  }
  return std::nullopt;
}

void sendToHTS(const HandOff& to, const std::string& htsPath, const std::string& sym) {
  if (htsPath.empty()) return;
  to.shell.setClipboard(sym);
  if (to.closeCard) to.closeCard();
  if (auto window = programWindow(to.os, htsPath))
    to.os.activateWindow(*window);
  else
    (void)to.os.startProgram(htsPath, {});
  to.shell.emit("htssent", sym + " copied — paste it in " + htsName(htsPath));
}

std::optional<std::string> chooseProgram(Shell& shell) {
  FileFilter programs;
  programs.name = "Programs";
  programs.programs = true;
  return shell.openFileDialog("Choose your HTS or trading program", {programs});
}

}  // namespace tw
