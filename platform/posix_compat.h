#pragma once
// The handful of POSIX calls the core uses, given the same meaning on the
// Windows C runtime (mingw-w64). Elsewhere this is just the POSIX headers.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>

// Descriptors are not inherited by started programs, and never translate line
// ends: every open of the core passes O_CLOEXEC, so it carries O_BINARY too.
#ifndef O_CLOEXEC
#define O_CLOEXEC (O_NOINHERIT | O_BINARY)
#endif

namespace tw::posix {
inline int fsync(int fd) { return ::_commit(fd); }
inline std::tm* localtime_r(const std::time_t* t, std::tm* out) { return ::localtime_s(out, t) == 0 ? out : nullptr; }
inline std::tm* gmtime_r(const std::time_t* t, std::tm* out) { return ::gmtime_s(out, t) == 0 ? out : nullptr; }
inline int setenv(const char* name, const char* value, int) { return ::_putenv_s(name, value); }
inline void tzset() { ::_tzset(); }
// Makes a new folder from a template ending in XXXXXX; nullptr when it cannot.
char* mkdtemp(char* pattern);
// Reads at an offset; moves the file position (no caller relies on it).
ssize_t pread(int fd, void* buf, std::size_t n, off_t offset);
// Moves the file position to a 64-bit offset from the start; false on failure.
inline bool seekTo(int fd, long long offset) { return ::_lseeki64(fd, offset, SEEK_SET) >= 0; }
// The size of an open file in bytes, past 2 GiB too; -1 on failure.
inline long long sizeOf(int fd) { return ::_filelengthi64(fd); }
// The local time's offset from UTC in seconds, for a tm from localtime_r.
long utcOffset(const std::tm& local);
// rename() that replaces an existing file, as POSIX rename does.
int rename(const char* from, const char* to);
// The stack frames of the calling thread, as addresses, and the same as text.
int backtrace(void** frames, int max);
}  // namespace tw::posix
#else
#include <cstdio>
#include <execinfo.h>

namespace tw::posix {
using ::backtrace;
using ::fsync;
using ::gmtime_r;
using ::localtime_r;
using ::mkdtemp;
using ::setenv;
using ::tzset;
using ::pread;
using ::rename;
inline long utcOffset(const std::tm& local) { return local.tm_gmtoff; }
inline bool seekTo(int fd, long long offset) { return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) >= 0; }
inline long long sizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}
}  // namespace tw::posix
#endif

namespace tw::posix {
// The frames from backtrace as text: symbol names where the system gives
// them, else addresses.
std::vector<std::string> frameNames(void* const* frames, int n);
// The signal's name ("Segmentation fault").
const char* signalName(int sig);
}  // namespace tw::posix
