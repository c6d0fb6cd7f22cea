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
#include <type_traits>
#include <utility>

#include "platform/clock.h"

namespace tw {

// Writes "YYYY/MM/DD HH:MM:SS " + text + "\n" to the plain logger's output.
// text is written as it is: a caller that puts outside text in it escapes
// that with logSafe (or uses logf).
void logLine(std::string_view text);

// Text from outside (a symbol, a feed address, a server's error) made fit
// for one log line: control characters, and the characters that some
// readers take for a line end (U+0085, U+2028, U+2029), are written as
// escapes ("\n", "\r", "\t", "\x1b", "\u2028"), so that the text can never
// start a line of its own. Everything else, broken UTF-8 too, is kept.
std::string logSafe(std::string_view text);

namespace detail {
// Every text filled into a logf line goes through logSafe; numbers and other
// values pass as they are.
template <typename T>
decltype(auto) logArg(T&& v) {
  if constexpr (std::is_convertible_v<const std::remove_reference_t<T>&, std::string_view>)
    return logSafe(std::string_view(v));
  else
    return std::forward<T>(v);
}
template <typename T>
using LogArg = decltype(logArg(std::declval<T>()));
}  // namespace detail

// A plain line from a format: the format is the program's own, every text
// filled into it is escaped with logSafe. A line that must span several
// (a stack trace) is written with logLine.
template <typename... A>
void logf(fmt::format_string<detail::LogArg<A>...> format, A&&... args) {
  logLine(fmt::vformat(fmt::string_view(format), fmt::make_format_args(detail::logArg(std::forward<A>(args))...)));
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
