#pragma once
// Program-wide values set before the first window exists.
#include <atomic>
#include <chrono>
#include <functional>

#include "base/settings.h"

namespace tw {

// The current settings; an all-empty record until start-up binds it to the store.
Settings currentSettings();
void bindCurrentSettings(std::function<Settings()> get);

// True when error reports may be sent; false until the start sequence installs it.
bool errorConsent();
void installErrorConsent(std::function<bool()> consent);

// The switch of the index worker and the automatic index line.
extern std::atomic<bool> indexesOn;

// Korean Standard Time: a fixed zone "KST" at UTC+9.
struct FixedZone {
  const char* name;
  std::chrono::seconds offset;
};
inline constexpr FixedZone kst{"KST", std::chrono::seconds{32400}};

// Sets the program-wide values as initialisation does (indexes off).
void initGlobals();

}  // namespace tw
