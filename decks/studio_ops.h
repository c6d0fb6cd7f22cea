#pragma once
// Helpers of the studio's operations that stand on their own.
#include <string>
#include <string_view>

namespace tw {

// The file name proposed for a deck package: runs of anything but ASCII
// letters, digits, "_" and "-" become one "-", dashes are trimmed from both
// ends, "deck" when nothing is left; then ".deck".
std::string deckFileName(std::string_view deckName);

// The chosen path with ".deck" appended unless its extension (from the last
// "." after the last "/" or "\") already is ".deck" in any case.
std::string withDeckExtension(const std::string& path);

// Largest studio document read back; a larger file loads as empty.
inline constexpr size_t kMaxStudioFile = 64u << 20;

// The errors of a save or a publish the back end refuses; the page puts
// them after its own "not saved" or "not taken".
inline constexpr const char* kStudioTooLarge = "the document is larger than 64 MiB";
inline constexpr const char* kNotAStudioDocument = "the document is not a JSON object of valid Unicode text";
inline constexpr const char* kLinesTooLarge = "the decks are larger than 32 MiB once written";

}  // namespace tw
