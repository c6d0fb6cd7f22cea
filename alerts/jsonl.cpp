#include "alerts/jsonl.h"

#include <cerrno>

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

// Every non-blank piece between line feeds; lastTorn says whether the last
// piece was not ended by a line feed.
void splitLines(std::string_view content, const std::function<void(std::string_view, bool last)>& fn) {
  size_t from = 0;
  while (from < content.size()) {
    size_t nl = content.find('\n', from);
    bool last = nl == std::string_view::npos;
    std::string_view piece = content.substr(from, last ? std::string_view::npos : nl - from);
    if (!blank(piece)) fn(piece, last);
    if (last) break;
    from = nl + 1;
  }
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

Result<void> readLines(const std::string& path, const std::function<void(std::string_view)>& handler) {
  auto content = readFileIfAny(path, kMaxLogBytes);
  if (!content) return fail(content.error());
  if (*content) splitLines(**content, [&](std::string_view piece, bool) { handler(piece); });
  return {};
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
  auto content = readFile(path, kMaxLogBytes);
  if (!content) return 0;
  std::string kept;
  kept.reserve(content->size());
  size_t dropped = 0;
  splitLines(*content, [&](std::string_view line, bool last) {
    auto t = recordTime(line);
    if (t && *t < cutoff) {
      ++dropped;
      return;
    }
    // A last line without its line feed that is not JSON was cut short by a
    // crash; the rewrite leaves it out.
    if (last && parseJson(line).is_discarded()) return;
    kept.append(line);
    kept += '\n';
  });
  if (dropped == 0) return 0;
  (void)writeFileAtomic(path, kept);
  return dropped;
}

}  // namespace tw
