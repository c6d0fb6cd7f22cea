#include "app/crash_handler.h"

#include <execinfo.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>

namespace tw {
namespace {

void writeText(const char* s) {
  ssize_t r = ::write(2, s, ::strlen(s));
  (void)r;
}

void onFatal(int sig) {
  // Only async-signal-safe calls here.
  writeText("fatal error: ");
  writeText(::strsignal(sig));
  writeText("\n");
  void* frames[128];
  int n = ::backtrace(frames, 128);
  ::backtrace_symbols_fd(frames, n, 2);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void installCrashHandler() {
  // Load the unwinder now: backtrace's first call may allocate.
  void* warm[1];
  ::backtrace(warm, 1);
  struct sigaction sa {};
  sa.sa_handler = onFatal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace tw
