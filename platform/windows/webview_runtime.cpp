#include "platform/windows/webview_runtime.h"

#include <objbase.h>
#include <shellapi.h>

#include "platform/windows/system/wide.h"

namespace tw::win {
namespace {

using AvailableVersion = HRESULT(STDAPICALLTYPE*)(PCWSTR browserFolder, LPWSTR* version);

}  // namespace

HMODULE webViewLoader() {
  static HMODULE dll = LoadLibraryW(L"WebView2Loader.dll");
  return dll;
}

std::string hresultText(HRESULT rc) {
  char code[16];
  snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(rc));
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(rc), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? narrow(std::wstring_view(text, n)) : "";
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? std::string(code) : std::string(code) + ": " + out;
}

Result<std::string> webViewRuntimeVersion() {
  HMODULE dll = webViewLoader();
  if (!dll) return fail("WebView2Loader.dll is missing beside the program");
  auto available = reinterpret_cast<AvailableVersion>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetAvailableCoreWebView2BrowserVersionString")));
  if (!available) return fail("WebView2Loader.dll has no GetAvailableCoreWebView2BrowserVersionString");
  LPWSTR version = nullptr;
  const HRESULT rc = available(nullptr, &version);
  std::string found = version ? narrow(version) : "";
  CoTaskMemFree(version);
  if (FAILED(rc)) return fail("the WebView2 runtime is not installed (" + hresultText(rc) + ")");
  // Success without a version is how the loader reports that it found none.
  if (found.empty()) return fail("the WebView2 runtime is not installed");
  return found;
}

std::wstring webViewMessageText(RuntimeTrouble trouble, const std::string& reason) {
  std::wstring lead = trouble == RuntimeTrouble::Missing
                          ? L"Tickwell needs the Microsoft Edge WebView2 Runtime to show its windows, and it is not "
                            L"installed on this computer."
                          : L"Tickwell cannot show its windows: the Microsoft Edge WebView2 Runtime did not start. "
                            L"Installing it again usually mends this. Tickwell keeps running in the notification "
                            L"area, where you can quit it.";
  return lead + L"\n\nThe runtime is free from Microsoft: choose Yes to open its download page (" +
         widen(kWebViewRuntimePage) + L"), install the Evergreen runtime, then start Tickwell again.\n\nDetails: " +
         widen(reason);
}

bool explainWebViewTrouble(RuntimeTrouble trouble, const std::string& reason) {
  const std::wstring text = webViewMessageText(trouble, reason);
  const int answer = MessageBoxW(nullptr, text.c_str(), kWebViewMessageTitle,
                                 MB_YESNO | MB_ICONWARNING | MB_SETFOREGROUND | MB_TOPMOST);
  if (answer != IDYES) return false;
  // The shell's handlers may be COM objects: this thread needs an apartment.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring page = widen(kWebViewRuntimePage);
  ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
  return true;
}

}  // namespace tw::win
