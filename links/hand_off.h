#pragma once
// Handing a symbol to the user's own trading program: the symbol goes on the
// clipboard, the program's window is brought to the front (or the program
// is started when none of its windows is open), and the pages are told.
#include <functional>
#include <optional>
#include <string>

#include "platform/desktop_os.h"
#include "platform/shell.h"

namespace tw {

// The program's display name: the last element of its path without the
// extension ("C:\HTS\hero4.exe" and "/opt/hero4/hero4.bin" give "hero4").
std::string htsName(const std::string& path);

// The first top-level window (front to back) that is shown or minimised, has
// no owner and a title, and belongs to a process running the program at path
// (compared ignoring case, also against the path with its links resolved).
std::optional<NativeHandle> programWindow(DesktopOS& os, const std::string& path);

struct HandOff {
  Shell& shell;
  DesktopOS& os;
  std::function<void()> closeCard;
};

// Hands sym to the program at htsPath; nothing when htsPath is empty. A
// program that cannot be started is not reported: the symbol is on the
// clipboard and the pages hear "htssent" all the same.
void sendToHTS(const HandOff& to, const std::string& htsPath, const std::string& sym);

// Asks the user for the trading program; nullopt when cancelled.
std::optional<std::string> chooseProgram(Shell& shell);

}  // namespace tw
