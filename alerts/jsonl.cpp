#include "alerts/jsonl.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/local_time.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/posix_compat.h"

namespace tw {

namespace {

bool blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\v' && c != '\f') return false;
  return true;
}

// One piece of a line as the scan hands it on. A line up to kMaxLogLine comes
// whole (long false); a longer one in parts (long true), the last part with
// ended set when a line feed closed it.
struct Piece {
  std::string_view text;
  bool longLine;
  bool ended;  // a line feed closed the line (else the file ended first)
};

// Reads the open file from its position to the end in parts of 1 MiB and
// hands on its lines; skipFirst leaves out everything up to the first line
// feed. False when a read fails.
bool scanLines(int fd, bool skipFirst, const std::function<void(const Piece&)>& fn) {
  std::vector<char> buf(1u << 20);
  std::string pending;  // the start of a line the last part cut
  bool inLong = false;  // inside a line past kMaxLogLine, handed on in parts
  bool skipping = skipFirst;
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    std::string_view part(buf.data(), static_cast<size_t>(n));
    while (!part.empty()) {
      const size_t nl = part.find('\n');
      const std::string_view upTo = part.substr(0, nl);
      if (skipping) {
        if (nl != std::string_view::npos) skipping = false;
      } else if (inLong) {
        fn(Piece{upTo, true, nl != std::string_view::npos});
        if (nl != std::string_view::npos) inLong = false;
      } else if (nl != std::string_view::npos) {
        if (pending.empty()) {
          fn(Piece{upTo, false, true});
        } else {
          pending.append(upTo);
          if (pending.size() > kMaxLogLine)
            fn(Piece{pending, true, true});
          else
            fn(Piece{pending, false, true});
          pending.clear();
        }
      } else {
        pending.append(upTo);
        if (pending.size() > kMaxLogLine) {
          fn(Piece{pending, true, false});
          pending.clear();
          inLong = true;
        }
      }
      if (nl == std::string_view::npos) break;
      part.remove_prefix(nl + 1);
    }
  }
  if (!skipping && !pending.empty()) fn(Piece{pending, false, false});
  return true;
}

// Opens a log to read: -1 with no error for a missing file.
Result<int> openLog(const std::string& path) {
  auto why = [&](const std::string& reason) { return fail("cannot read " + path + ": " + reason); };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return -1;
    return why(std::strerror(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return why("not a file");
  }
  return fd;
}

// The whole lines of a scan that are not blank; long lines are no records,
// only counted.
std::function<void(const Piece&)> recordLines(const std::function<void(std::string_view)>& handler,
                                              size_t& longLines) {
  return [&handler, &longLines, inLong = false](const Piece& p) mutable {
    if (p.longLine) {
      if (!inLong) ++longLines;
      inLong = !p.ended;
    } else if (!blank(p.text)) {
      handler(p.text);
    }
  };
}

std::optional<WallTime> recordTime(std::string_view line) {
  Json j = parseJson(line);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto it = j.find("time");
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return parseRfc3339(it->get_ref<const std::string&>());
}

// Where the last line of an open file starts when that line (not ended by a
// line feed) is no JSON value, i.e. was cut short; nullopt when it reads.
// Records are short: a last line longer than the read-back is left alone.
std::optional<off_t> tornTail(int fd, off_t size) {
  constexpr off_t kBack = 1 << 16;
  off_t from = size > kBack ? size - kBack : 0;
  std::string tail(static_cast<size_t>(size - from), '\0');
  if (posix::pread(fd, tail.data(), tail.size(), from) != static_cast<ssize_t>(tail.size())) return std::nullopt;
  size_t nl = tail.rfind('\n');
  if (nl == std::string::npos && from > 0) return std::nullopt;
  size_t start = nl == std::string::npos ? 0 : nl + 1;
  if (Json::accept(std::string_view(tail).substr(start))) return std::nullopt;
  return from + static_cast<off_t>(start);
}

}  // namespace

Result<size_t> readLines(const std::string& path, const std::function<void(std::string_view)>& handler) {
  auto fd = openLog(path);
  if (!fd) return fail(fd.error());
  if (*fd < 0) return size_t{0};
  size_t longLines = 0;
  const bool read = scanLines(*fd, false, recordLines(handler, longLines));
  const int err = errno;
  ::close(*fd);
  if (!read) return fail("cannot read " + path + ": " + std::strerror(err));
  return longLines;
}

Result<bool> readLastLines(const std::string& path, uint64_t maxBytes,
                           const std::function<void(std::string_view)>& handler) {
  auto fd = openLog(path);
  if (!fd) return fail(fd.error());
  if (*fd < 0) return false;
  const long long size = posix::sizeOf(*fd);
  // From the byte before the boundary: a line that starts right at it is
  // whole, and is read.
  const bool cut = size > 0 && static_cast<uint64_t>(size) > maxBytes;
  if (cut && !posix::seekTo(*fd, size - static_cast<long long>(maxBytes) - 1)) {
    ::close(*fd);
    return fail("cannot read " + path + ": " + std::strerror(errno));
  }
  size_t longLines = 0;
  const bool read = scanLines(*fd, cut, recordLines(handler, longLines));
  const int err = errno;
  ::close(*fd);
  if (!read) return fail("cannot read " + path + ": " + std::strerror(err));
  return cut;
}

bool appendLines(const std::string& path, std::string text) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    char lastByte = '\n';
    if (posix::pread(fd, &lastByte, 1, st.st_size - 1) == 1 && lastByte != '\n') {
      // The file ends in a line without its line feed: a crash in the middle
      // of an earlier append. A whole record only lacking the line feed gets
      // it; a torn one is cut off, so every line but the last stays whole.
      if (auto tornAt = tornTail(fd, st.st_size))
        (void)::ftruncate(fd, *tornAt);
      else
        text.insert(text.begin(), '\n');
    }
  }
  size_t done = 0;
  bool ok = true;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return ok;
}

size_t pruneLines(const std::string& path, WallTime cutoff) {
  // Two passes over the file, a part at a time, so a log of any size is
  // pruned: the first counts what goes (mostly nothing, and then the file is
  // left alone), the second writes the kept lines straight to the new file.
  auto dropsLine = [&](const Piece& p) {
    if (p.longLine || blank(p.text)) return false;
    auto t = recordTime(p.text);
    return t && *t < cutoff;
  };
  auto fd = openLog(path);
  if (!fd || *fd < 0) return 0;
  size_t dropped = 0;
  const bool counted = scanLines(*fd, false, [&](const Piece& p) { dropped += dropsLine(p); });
  if (!counted || dropped == 0 || !posix::seekTo(*fd, 0)) {
    ::close(*fd);
    return 0;
  }
  AtomicFile kept(path);
  bool longOpen = false;  // a long line was written without its line feed yet
  const bool read = scanLines(*fd, false, [&](const Piece& p) {
    if (p.longLine) {
      // Far longer than any record: kept as it is, whatever it holds.
      kept.write(p.text);
      longOpen = !p.ended;
      if (p.ended) kept.write("\n");
      return;
    }
    if (blank(p.text) || dropsLine(p)) return;
    // A last line without its line feed that is not JSON was cut short by a
    // crash; the rewrite leaves it out.
    if (!p.ended && parseJson(p.text).is_discarded()) return;
    kept.write(p.text);
    kept.write("\n");
  });
  ::close(*fd);
  if (longOpen) kept.write("\n");
  if (!read) return 0;
  (void)kept.commit();
  return dropped;
}

}  // namespace tw
