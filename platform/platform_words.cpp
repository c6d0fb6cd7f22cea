#include "platform/platform_words.h"

namespace tw {

const PlatformWords& linuxWords() {
  static const PlatformWords w{
      .startup = "Start when I sign in",
      .keyStore = "your desktop's keyring",
      .notification = "Desktop notification",
      .dataFolder = "~/.config/Tickwell",
  };
  return w;
}

const PlatformWords& windowsWords() {
  static const PlatformWords w{
      .startup = "Start with Windows",
      .keyStore = "Windows Credential Manager",
      .notification = "Windows notification",
      .dataFolder = R"(C:\Users\you\AppData\Roaming\Tickwell)",
  };
  return w;
}

const PlatformWords& platformWords() {
#ifdef _WIN32
  return windowsWords();
#else
  return linuxWords();
#endif
}

Json toJson(const PlatformWords& w) {
  return Json{{"startup", w.startup}, {"keyStore", w.keyStore}, {"notification", w.notification}, {"dataFolder", w.dataFolder}};
}

}  // namespace tw
