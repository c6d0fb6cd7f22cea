#pragma once
// File helpers shared by every store that keeps a file.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace tw {

// The whole file, or nullopt when it cannot be read. Files larger than
// maxBytes are refused, so a runaway file cannot exhaust memory.
std::optional<std::string> readFile(const std::string& path, size_t maxBytes = 64u << 20);

// The whole file, or nullopt when there is no file at path; an error that
// names the path and the reason when the file is there but cannot be read
// (or is larger than maxBytes). For files whose loss must not pass for absence.
Result<std::optional<std::string>> readFileIfAny(const std::string& path, size_t maxBytes = 64u << 20);

// Writes data to a temporary file in the same folder (mode 0644), flushes it
// and renames it over path, so a crash never leaves half a file.
Result<void> writeFileAtomic(const std::string& path, const std::string& data);

// The same for a file written in parts: the parts go to a temporary file
// beside path, which commit flushes and renames over path. Without a commit
// the temporary file is removed and path stays as it was.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // False once any write failed (or the temporary file could not be made).
  bool write(std::string_view data);
  Result<void> commit();

 private:
  std::string path_, tmp_;
  int fd_ = -1;
  int error_ = 0;  // errno of the first failure
};

// Creates the folder and its parents with mode 0755.
Result<void> makeDirs(const std::string& path);

std::string joinPath(const std::string& dir, const std::string& name);

// For tests: called after the temporary file is written and before the
// rename; returning false abandons the write as a crash would.
void setBeforeRenameHook(std::function<bool(const std::string& tmpPath)> hook);

}  // namespace tw
