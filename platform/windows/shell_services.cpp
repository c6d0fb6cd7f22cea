// The shell's services beside windows: start at sign-in, notifications, file
// dialogs, the clipboard, and handing addresses and folders to the system.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>

#include "platform/windows/autostart.h"
#include "platform/windows/system/wide.h"
#include "platform/windows/tray.h"
#include "platform/windows/win_shell.h"

namespace tw::win {
namespace {

// The filter string of the common dialogs: name, NUL, patterns, NUL, ..., NUL.
std::wstring filterText(const std::vector<FileFilter>& filters) {
  std::wstring out;
  for (const FileFilter& f : filters) {
    std::wstring patterns;
    if (f.programs) {
      patterns = L"*.exe";
    } else {
      for (const std::string& p : f.patterns) patterns += (patterns.empty() ? L"" : L";") + widen(p);
    }
    if (patterns.empty()) patterns = L"*.*";
    out += widen(f.name) + L'\0' + patterns + L'\0';
  }
  return out + L'\0';
}

HWND dialogOwner() {
  HWND fg = GetForegroundWindow();
  DWORD pid = 0;
  GetWindowThreadProcessId(fg, &pid);
  return pid == GetCurrentProcessId() ? fg : nullptr;
}

}  // namespace

Result<void> WinShell::setAutostart(bool on) { return on ? enableAutostart(autostartName_) : disableAutostart(autostartName_); }

bool WinShell::autostartEnabled() { return autostartOn(autostartName_); }

Result<void> WinShell::notify(const std::string&, const std::string& title, const std::string& body) {
  // Windows 10 and later show the icon's balloon as a toast; one at a time,
  // so the id that would replace an earlier one needs no bookkeeping here.
  Result<void> result = fail("the shell has ended");
  runOnUi([&] { result = tray_ ? tray_->notify(title, body) : fail("no notification-area icon to show it from"); });
  return result;
}

std::optional<std::string> WinShell::openFileDialog(const std::string& title, const std::vector<FileFilter>& filters) {
  std::optional<std::string> chosen;
  runOnUi([&] {
    std::wstring file(32768, L'\0');
    const std::wstring filter = filterText(filters);
    const std::wstring caption = widen(title);
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialogOwner();
    ofn.lpstrFilter = filters.empty() ? nullptr : filter.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = caption.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (GetOpenFileNameW(&ofn)) chosen = narrow(file.c_str());
  });
  return chosen;
}

Result<std::optional<std::string>> WinShell::saveFileDialog(const std::string& proposedName, const FileFilter& filter) {
  Result<std::optional<std::string>> result = std::optional<std::string>();
  runOnUi([&] {
    std::wstring file(32768, L'\0');
    const std::wstring proposed = widen(proposedName);
    proposed.copy(file.data(), std::min(proposed.size(), file.size() - 1));
    const std::wstring filterString = filterText({filter});
    std::wstring extension;
    if (!filter.patterns.empty() && filter.patterns[0].rfind("*.", 0) == 0) extension = widen(filter.patterns[0].substr(2));
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = dialogOwner();
    ofn.lpstrFilter = filterString.c_str();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
    if (GetSaveFileNameW(&ofn)) {
      result = std::optional<std::string>(narrow(file.c_str()));
    } else if (DWORD err = CommDlgExtendedError(); err != 0) {
      result = fail("the save dialog could not be shown: error " + std::to_string(err));
    }
  });
  return result;
}

void WinShell::setClipboard(const std::string& text) {
  queue([text] {
    const std::wstring wide = widen(text);
    const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!mem) return;
    if (void* at = GlobalLock(mem)) {
      std::memcpy(at, wide.c_str(), bytes);
      GlobalUnlock(mem);
    }
    if (!OpenClipboard(nullptr)) {
      GlobalFree(mem);
      return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, mem)) GlobalFree(mem);  // the clipboard owns it once set
    CloseClipboard();
  });
}

Result<void> WinShell::openURL(const std::string& url) {
  if (!isWebAddress(url)) return fail("only http and https addresses are opened");
  const std::wstring target = widen(url);
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return fail("cannot open " + url + ": error " + std::to_string(rc));
  return {};
}

Result<void> WinShell::openFolder(const std::string& path) {
  // The core joins paths with "/"; the shell's explore wants the folder in
  // the system's own form.
  std::wstring target = widen(path);
  std::replace(target.begin(), target.end(), L'/', L'\\');
  auto rc = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (rc <= 32) return fail("cannot open the folder " + path + ": error " + std::to_string(rc));
  return {};
}

}  // namespace tw::win
