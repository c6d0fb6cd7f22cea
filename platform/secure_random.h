#pragma once
// Bytes from the system's cryptographic random source, for identities and
// tokens that must not be guessable.
#include <cstddef>

#include "platform/result.h"

namespace tw {

// Fills out with n random bytes; fails only when the source cannot be read.
Result<void> secureRandom(void* out, size_t n);

}  // namespace tw
