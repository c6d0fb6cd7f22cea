#pragma once
// The program's one log: "log.txt" in the data folder, with the previous run's
// log kept as "log-prev.txt". Plain lines carry the local date and time;
// the shell's structured records are key=value text.
#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/clock.h"

namespace tw {

// Writes "YYYY/MM/DD HH:MM:SS " + text + "\n" to the plain logger's output.
void logLine(std::string_view text);

template <typename... A>
void logf(fmt::format_string<A...> format, A&&... args) {
  logLine(fmt::format(format, std::forward<A>(args)...));
}

// A structured record: time=... level=INFO msg="..." key=value ...
// Records below information level are dropped.
enum class Level { Debug, Info, Warn, Error };
void logRecord(Level level, std::string_view msg,
               std::initializer_list<std::pair<std::string_view, std::string_view>> attrs = {});

// Where plain lines and records go; standard error until openLog, which
// points standard error itself at the file. Tests may capture it.
void setLogSink(std::function<void(std::string_view)> sink);

// Opens the log as the program does at start: folder configDir/Tickwell,
// "log.txt" rotated to "log-prev.txt", opened for appending, made the
// process's standard error, and the start line written. Returns the log's
// path, or nullopt (the program then runs without a log file).
std::optional<std::string> openLog(const std::string& configDir, int64_t pid, WallTime now);

// Local date and time in the two forms the log uses.
std::string localStamp(WallTime t, bool dashes);

}  // namespace tw
