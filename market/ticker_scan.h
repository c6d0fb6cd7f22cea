#pragma once
// Reading the two stream services' ticker messages. Each message is checked
// to be well-formed JSON in one pass that also picks out the few fields a
// tick needs, without building a document: the streams deliver many
// thousands of messages a second.
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct Tick {
  std::string_view symbol;  // base symbol, quote currency suffix cut
  double price = 0, open = 0, high = 0, low = 0, volume = 0;
};

// A Coinbase "ticker" message (object with "type" "ticker"); nullopt for
// anything else, including text that is not JSON. Texts that do not hold a
// decimal number read as 0. The symbol may point into scratch.
std::optional<Tick> parseCoinbaseTicker(std::string_view msg, std::string& scratch);

// A Binance combined-stream message {"stream":..., "data":{24-hour ticker}};
// nullopt when it is not JSON, a known field has the wrong type, or "s" is
// empty.
std::optional<Tick> parseBinanceTicker(std::string_view msg, std::string& scratch);

// A decimal number written as text ("65000.12", "-1.5e3"); nullopt for
// anything else, including "NaN", "Inf", hexadecimal, white space and values
// out of range.
std::optional<double> parseDecimal(std::string_view text);

// True when text is one well-formed JSON value (with surrounding white space).
bool isJson(std::string_view text);

}  // namespace tw
