#pragma once
// The words a page uses for the system's own things (start at sign-in, the
// key store, notifications, where the data folder typically is), so that
// each build names what its users see on their own system. One table per
// platform; this build's table is the one the pages get.
#include <string>

#include "platform/json.h"

namespace tw {

struct PlatformWords {
  std::string startup;       // the start-at-sign-in switch, as a title
  std::string keyStore;      // where keys and tokens are kept, to be used inside a sentence
  std::string notification;  // a desktop notification, as a title
  std::string dataFolder;    // a typical path of the data folder
};

const PlatformWords& linuxWords();
const PlatformWords& windowsWords();
// The table of the system this program was built for.
const PlatformWords& platformWords();

Json toJson(const PlatformWords& w);

}  // namespace tw
