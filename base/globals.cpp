#include "base/globals.h"

#include <mutex>

namespace tw {
namespace {
std::mutex m;
std::function<Settings()> settingsGetter;
std::function<bool()> consent;
}  // namespace

std::atomic<bool> indexesOn{true};

Settings currentSettings() {
  std::function<Settings()> get;
  {
    std::lock_guard lock(m);
    get = settingsGetter;
  }
  return get ? get() : Settings{};
}

void bindCurrentSettings(std::function<Settings()> get) {
  std::lock_guard lock(m);
  settingsGetter = std::move(get);
}

bool errorConsent() {
  std::function<bool()> c;
  {
    std::lock_guard lock(m);
    c = consent;
  }
  return c && c();
}

void installErrorConsent(std::function<bool()> c) {
  std::lock_guard lock(m);
  consent = std::move(c);
}

void initGlobals() { indexesOn = false; }

}  // namespace tw
