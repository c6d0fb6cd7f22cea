#include "base/panic.h"

#include <mutex>

#include "base/log.h"

namespace tw {
namespace {
std::mutex m;
std::function<void(const std::string&)> handler;
}  // namespace

void setPanicHandler(std::function<void(const std::string& what)> h) {
  std::lock_guard lock(m);
  handler = std::move(h);
}

void reportPanic(const std::string& what) {
  std::function<void(const std::string&)> h;
  {
    std::lock_guard lock(m);
    h = handler;
  }
  if (h)
    h(what);
  else
    logLine("panic: " + what);
}

}  // namespace tw
