#include "platform/secure_random.h"

#include <cerrno>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#include <bcrypt.h>
#else
#include <sys/random.h>
#endif

namespace tw {

Result<void> secureRandom(void* out, size_t n) {
#if defined(_WIN32)
  if (BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    return fail("the system's random source failed");
  return {};
#else
  auto* at = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = ::getrandom(at, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("the system's random source failed: ") + std::strerror(errno));
    }
    at += got;
    n -= static_cast<size_t>(got);
  }
  return {};
#endif
}

}  // namespace tw
