#pragma once
// Endpoints with every outside host at a refused loopback port. A test
// serves the hosts it is about and leaves the rest here: the workers it does
// not look at then fail at once, instead of asking the real services, or
// waiting on a name lookup that can hold their stop (and the test's end) for
// seconds.
#include "platform/endpoints.h"

namespace tw::test {

Endpoints loopbackEndpoints();

}  // namespace tw::test
