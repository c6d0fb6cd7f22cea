#pragma once
// What the Linux shell's windows ask of the desktop beneath them, on X11 and
// on Wayland alike, and what both answer the same way: processes and the
// credential store.
#include "platform/desktop_os.h"

namespace tw::linux_shell {

class LinuxDesktop : public DesktopOS {
 public:
  // The DPI of the monitor that holds most of r (physical pixels); 96 when unknown.
  virtual unsigned dpiAt(const Rect& r) = 0;
  // The pointer as one of our windows saw it (UI thread): at (physical
  // pixels), still over one of them, the left button down. Only a desktop
  // that cannot ask for the pointer anywhere needs it.
  virtual void pointerSeen(Point at, bool inside, bool leftDown) { (void)at, (void)inside, (void)leftDown; }

  std::string processImagePath(int64_t pid) override;
  int64_t ownPid() override;
  Result<void> startProgram(const std::string& path, const std::vector<std::string>& args) override;
  // credentials.cpp
  Result<void> credWrite(const std::string& target, const std::string& secret) override;
  std::optional<std::string> credRead(const std::string& target) override;
  Result<void> credDelete(const std::string& target) override;
};

}  // namespace tw::linux_shell
