#include "base/log.h"

#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/files.h"
#include "platform/posix_compat.h"

namespace tw {
namespace {

std::mutex sinkMutex;
std::function<void(std::string_view)> sink;
// Plain lines written before the log file opens (the stores read their files
// first): kept, up to a bound, and written into the file after its start line.
bool logOpened = false;
std::string early;
constexpr size_t kEarlyMax = 64u << 10;

void writeAll(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = ::write(fd, s.data(), s.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    s.remove_prefix(static_cast<size_t>(n));
  }
}

void emitText(std::string_view text) {
  std::lock_guard lock(sinkMutex);
  if (sink) {
    sink(text);
    return;
  }
  writeAll(2, text);  // one write per line keeps lines whole between threads
  if (!logOpened && early.size() + text.size() <= kEarlyMax) early.append(text);
}

bool needsQuotes(std::string_view v) {
  if (v.empty()) return true;
  for (char c : v)
    if (c == ' ' || c == '"' || c == '=' || static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

std::string quoted(std::string_view v) {
  if (!needsQuotes(v)) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string logSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control character (U+0080 to U+009F), U+0085 among them.
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[++i]));
    } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string localStamp(WallTime t, bool dashes) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  posix::localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, dashes ? "%Y-%m-%d %H:%M:%S" : "%Y/%m/%d %H:%M:%S", &tm);
  return buf;
}

void logLine(std::string_view text) {
  std::string line = localStamp(std::chrono::system_clock::now(), false);
  line += ' ';
  line += text;
  if (line.empty() || line.back() != '\n') line += '\n';
  emitText(line);
}

void logRecord(Level level, std::string_view msg,
               std::initializer_list<std::pair<std::string_view, std::string_view>> attrs) {
  if (level < Level::Info) return;
  static constexpr const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
  auto now = std::chrono::system_clock::now();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::string line = fmt::format("time={}.{:03d} level={} msg={}", localStamp(now, true), ms,
                                 names[static_cast<int>(level)], quoted(msg));
  for (auto& [k, v] : attrs) line += fmt::format(" {}={}", k, quoted(v));
  line += '\n';
  emitText(line);
}

void setLogSink(std::function<void(std::string_view)> s) {
  std::lock_guard lock(sinkMutex);
  sink = std::move(s);
}

std::optional<std::string> openLog(const std::string& configDir, int64_t pid, WallTime now) {
  if (configDir.empty()) return std::nullopt;
  std::string dir = joinPath(configDir, "Tickwell");
  if (!makeDirs(dir)) return std::nullopt;
  std::string path = joinPath(dir, "log.txt");
  posix::rename(path.c_str(), joinPath(dir, "log-prev.txt").c_str());  // no log.txt yet is fine
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  // Standard error is the log from here on, so a crash trace lands in it.
  ::dup2(fd, 2);
  ::close(fd);
  writeAll(2, fmt::format("---- start {} · pid {}\n", localStamp(now, true), pid));
  std::lock_guard lock(sinkMutex);
  writeAll(2, early);
  early.clear();
  early.shrink_to_fit();
  logOpened = true;
  return path;
}

}  // namespace tw
