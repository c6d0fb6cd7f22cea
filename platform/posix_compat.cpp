// platform/posix_compat.h. The Windows side uses only the C runtime and the
// compiler's unwinder, no Windows header.
#include "platform/posix_compat.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <direct.h>
#include <unwind.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

namespace tw::posix {

ssize_t pread(int fd, void* buf, std::size_t n, off_t offset) {
  if (::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  return ::_read(fd, buf, static_cast<unsigned>(n));
}

long utcOffset(const std::tm& local) {
  std::tm asUtc = local, asLocal = local;
  return static_cast<long>(::_mkgmtime(&asUtc) - std::mktime(&asLocal));
}

char* mkdtemp(char* pattern) {
  const size_t n = std::strlen(pattern);
  if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) return nullptr;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = n - 6; i < n; ++i) pattern[i] = letters[random() % (sizeof letters - 1)];
    if (::_mkdir(pattern) == 0) return pattern;  // fails when the name is taken
  }
  return nullptr;
}

// A file that someone holds open without delete sharing (a reader in this
// program, an indexer, a virus scanner) cannot be replaced at that moment;
// such holds are brief, so the replacement is tried again for up to about a
// second before it fails.
int rename(const char* from, const char* to) {
  constexpr int kTries = 40;
  constexpr auto kPause = std::chrono::milliseconds(25);
  for (int attempt = 1;; ++attempt) {
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    if (!ec) return 0;
    if (ec != std::errc::permission_denied || attempt == kTries) {
      errno = ec.value();
      return -1;
    }
    std::this_thread::sleep_for(kPause);
  }
}

namespace {
struct Frames {
  void** out;
  int max;
  int n = 0;
};
_Unwind_Reason_Code onFrame(struct _Unwind_Context* context, void* arg) {
  auto* f = static_cast<Frames*>(arg);
  if (f->n >= f->max) return _URC_END_OF_STACK;
  f->out[f->n++] = reinterpret_cast<void*>(_Unwind_GetIP(context));
  return _URC_NO_REASON;
}
}  // namespace

int backtrace(void** frames, int max) {
  Frames f{frames, max};
  _Unwind_Backtrace(onFrame, &f);
  return f.n;
}

std::vector<std::string> frameNames(void* const* frames, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "[%p]", frames[i]);
    out.emplace_back(buf);
  }
  return out;
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "Segmentation fault";
    case SIGFPE: return "Floating point exception";
    case SIGILL: return "Illegal instruction";
    case SIGABRT: return "Aborted";
    default: return "Unknown signal";
  }
}

}  // namespace tw::posix
#else

namespace tw::posix {

std::vector<std::string> frameNames(void* const* frames, int n) {
  std::vector<std::string> out;
  if (char** names = ::backtrace_symbols(frames, n)) {
    for (int i = 0; i < n; ++i) out.emplace_back(names[i]);
    std::free(names);
  }
  return out;
}

const char* signalName(int sig) { return ::strsignal(sig); }

}  // namespace tw::posix
#endif
