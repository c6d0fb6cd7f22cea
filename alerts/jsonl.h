#pragma once
// The alert and change logs: JSON Lines files that only ever grow at the end,
// read in parts (a log of any size), and rewritten only when old records are
// pruned.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/result.h"

namespace tw {

// No record is this long: a longer line is passed over by the readers, and
// kept as it is by pruning.
inline constexpr size_t kMaxLogLine = 1u << 20;

// Calls handler with every piece of the file between line feeds that is not
// blank (the piece itself, untrimmed), and returns how many lines it passed
// over as longer than kMaxLogLine. A missing or unreadable file calls
// nothing; the unreadable one (not a file, no permission) returns an error
// that names it and the reason.
Result<size_t> readLines(const std::string& path, const std::function<void(std::string_view line)>& handler);

// The same for the lines that begin in the last maxBytes bytes of the file
// (the line that boundary cuts is left out). True when the file is longer,
// so that earlier lines were not read.
Result<bool> readLastLines(const std::string& path, uint64_t maxBytes,
                           const std::function<void(std::string_view line)>& handler);

// Appends text (whole lines, each ended by a line feed) in one write,
// creating the file with mode 0644. When the file ends in a line without its
// line feed (a crash in the middle of an earlier append), that line is cut
// off when it is no JSON (torn), else ended by a line feed first; so every
// line but the last is always whole. False when the file cannot be opened or
// written.
bool appendLines(const std::string& path, std::string text);

// Drops every line whose JSON object has a "time" in RFC 3339 strictly before
// cutoff. Other lines, including those that are not JSON, are kept. The file
// is rewritten (atomically) only when a line was dropped; a torn last line is
// then left out. Returns the number of lines dropped.
size_t pruneLines(const std::string& path, WallTime cutoff);

}  // namespace tw
