#pragma once

namespace tw {

// On a fatal signal, writes "fatal error: " with the signal and the stack
// frames to standard error (the log), then lets the signal end the process.
void installCrashHandler();

}  // namespace tw
