#pragma once
// The WebView2 runtime the windows are drawn with: which version the loader
// finds, and the message that tells the user it is missing (or did not
// start) and where to get it.
#include <windows.h>

#include <string>

#include "platform/result.h"

namespace tw::win {

// Microsoft's download page for the Evergreen WebView2 runtime.
inline constexpr char kWebViewRuntimePage[] = "https://developer.microsoft.com/microsoft-edge/webview2/#download-section";
// The caption of the message, the program's name as on its windows.
inline constexpr wchar_t kWebViewMessageTitle[] = L"Tickwell";

// The loader beside the program (the installer puts it there); nullptr when
// it is missing. Loaded once.
HMODULE webViewLoader();

// The version of the runtime the loader would start ("120.0.2210.91"), or why
// there is none ("the WebView2 runtime is not installed (0x80070002: ...)").
Result<std::string> webViewRuntimeVersion();

// "0x80070002: The system cannot find the file specified".
std::string hresultText(HRESULT rc);

enum class RuntimeTrouble { Missing, DidNotStart };

// The text of the message for a reason from above or from a view that
// could not be made.
std::wstring webViewMessageText(RuntimeTrouble trouble, const std::string& reason);

// Shows the message (a system message box with Yes and No) and opens the
// download page in the browser when the user answers Yes. Returns once the
// user has answered, with whether the page was asked for; any thread.
bool explainWebViewTrouble(RuntimeTrouble trouble, const std::string& reason);

}  // namespace tw::win
