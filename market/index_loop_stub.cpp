// Stand-in for the index worker until it is built. Its own file replaces this one.
#include "market/feed.h"

namespace tw {

void Feed::indexLoop(std::stop_token) {}

}  // namespace tw
