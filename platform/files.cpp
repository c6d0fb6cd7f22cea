#include "platform/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/posix_compat.h"

namespace tw {
namespace {

std::mutex hookMutex;
std::function<bool(const std::string&)> beforeRename;
std::atomic<unsigned> tmpCounter{0};

}  // namespace

std::optional<std::string> readFile(const std::string& path, size_t maxBytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  auto size = in.tellg();
  if (size < 0 || static_cast<size_t>(size) > maxBytes) return std::nullopt;
  in.seekg(0);
  std::string data(static_cast<size_t>(size), '\0');
  if (!in.read(data.data(), size)) return std::nullopt;
  return data;
}

Result<std::optional<std::string>> readFileIfAny(const std::string& path, size_t maxBytes) {
  auto why = [&](const std::string& reason) { return fail("cannot read " + path + ": " + reason); };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return why(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return why("not a file");
  }
  if (static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return why("larger than " + std::to_string(maxBytes >> 20) + " MiB");
  }
  std::string data;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return why(std::strerror(err));
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      return why("larger than " + std::to_string(maxBytes >> 20) + " MiB");
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return std::optional<std::string>(std::move(data));
}

AtomicFile::AtomicFile(std::string path)
    : path_(std::move(path)), tmp_(path_ + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(tmpCounter++)) {
  fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) error_ = errno;
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(tmp_.c_str());
  }
}

bool AtomicFile::write(std::string_view data) {
  if (fd_ < 0 || error_) return false;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

Result<void> AtomicFile::commit() {
  if (fd_ < 0 || error_) return fail(std::string("cannot write ") + path_ + ": " + std::strerror(error_ ? error_ : EBADF));
  posix::fsync(fd_);
  ::close(fd_);
  fd_ = -1;
  {
    std::lock_guard lock(hookMutex);
    if (beforeRename && !beforeRename(tmp_)) return fail("write of " + path_ + " abandoned");
  }
  if (posix::rename(tmp_.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp_.c_str());
    return fail(std::string("cannot replace ") + path_ + ": " + std::strerror(err));
  }
  return {};
}

Result<void> writeFileAtomic(const std::string& path, const std::string& data) {
  AtomicFile file(path);
  file.write(data);
  return file.commit();
}

Result<void> makeDirs(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return fail("cannot create " + path + ": " + ec.message());
  ::chmod(path.c_str(), 0755);
  return {};
}

std::string joinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

void setBeforeRenameHook(std::function<bool(const std::string&)> hook) {
  std::lock_guard lock(hookMutex);
  beforeRename = std::move(hook);
}

}  // namespace tw
