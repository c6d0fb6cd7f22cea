#pragma once
// One instance per user and identity: a lock file held for the life of the
// process, and a socket beside it on which later launches knock.
#include <functional>
#include <string>

namespace tw::linux_shell {

enum class InstanceClaim {
  First,     // this process now holds the identity
  Another,   // another process holds it and has been told of this launch
};

// Claims id for this process (once; later calls with the same id answer the
// same). When the lock cannot be set up at all, the process runs as the first.
InstanceClaim claimInstance(const std::string& id);

// Calls onKnock on the UI thread's main loop for every later launch.
void listenForLaunches(const std::function<void()>& onKnock);

}  // namespace tw::linux_shell
