// libFuzzer entry point for the settings: the bytes of "settings.json"
// decoded over the built-in record and repaired, then Set calls on it. Input:
// the file, then NUL-separated triples of line number, key and value.
// Whatever comes in, the record must write out as a file that reads back as
// the same record.
#include <charconv>
#include <cstddef>
#include <cstdint>

#include "app/settings_store.h"
#include "fuzz/fuzz_input.h"
#include "platform/json.h"

namespace {

void mustRoundTrip(const tw::Settings& s) {
  std::string text = tw::encodeSettings(s);
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded()) __builtin_trap();
  tw::Settings back = tw::builtInSettings();
  tw::decodeOver(back, doc);
  if (!(back == s)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = tw::fuzz::pieces({reinterpret_cast<const char*>(data), size});
  tw::Settings s = tw::builtInSettings();
  // As the store reads the file.
  auto doc = tw::parseJson<nlohmann::json>(parts[0]);
  if (!doc.is_discarded()) tw::decodeOver(s, doc);
  tw::repairLines(s);
  mustRoundTrip(s);

  // A few calls are enough to reach every key's check; many would only slow each run.
  for (size_t i = 1; i + 2 < parts.size() && i < 3 * 16; i += 3) {
    int64_t line = 0;
    std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), line);
    std::string key(parts[i + 1]), value(parts[i + 2]);
    // Set's arguments arrive as JSON texts, which are UTF-8.
    if (!tw::fuzz::validUtf8(key) || !tw::fuzz::validUtf8(value)) continue;
    (void)tw::applySetting(s, line, key, value);
  }
  mustRoundTrip(s);
  return 0;
}
