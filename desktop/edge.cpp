#include "desktop/edge.h"

namespace tw {

void Edge::release() {
  if (!reserved) return;
  if (os_) os_->reserveRemove(hwnd);
  reserved = false;
}

}  // namespace tw
