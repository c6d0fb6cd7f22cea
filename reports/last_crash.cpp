#include "reports/last_crash.h"

#include <cxxabi.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/files.h"
#include <string_view>

namespace tw {
namespace {

// Cuts text to at most n bytes without splitting a UTF-8 character.
std::string cutBytes(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The line a run time writes ahead of each task's stack: a word, a space and
// the task's number ("thread 12", "goroutine 7 [running]:").
bool isTaskHeader(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && std::isalpha(static_cast<unsigned char>(line[i]))) ++i;
  if (i == 0 || i >= line.size() || line[i] != ' ') return false;
  size_t digits = i + 1;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  return digits > i + 1;
}

// A log line's text without the "YYYY/MM/DD HH:MM:SS " stamp plain lines carry.
std::string_view unstamped(std::string_view line) {
  if (line.size() >= 20 && line[4] == '/' && line[7] == '/' && line[10] == ' ' && line[13] == ':' &&
      line[16] == ':' && line[19] == ' ')
    return line.substr(20);
  return line;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The name of one frame line. The stacks the program writes look like
// "module(symbol+0x1f) [0x5581...]": the symbol, demangled and without its
// parameters, or the module's file name (never its folder) when the symbol is
// not known. Other lines: the text before the first "(".
std::string frameName(std::string line) {
  size_t start = line.find_first_not_of(' ');
  line = start == std::string::npos ? "" : line.substr(start);
  size_t open = line.find('(');
  if (open == std::string::npos || open == 0) return line;
  size_t close = line.find(')', open);
  if (close != std::string::npos && line.find(" [0x", close) != std::string::npos) {
    std::string symbol = line.substr(open + 1, close - open - 1);
    symbol = symbol.substr(0, symbol.find('+'));
    if (!symbol.empty()) {
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                        &std::free);
      if (status == 0 && plain) symbol = plain.get();
      return symbol.substr(0, symbol.find('(') == 0 ? std::string::npos : symbol.find('('));
    }
    std::string module = line.substr(0, open);
    size_t slash = module.rfind('/');
    return slash == std::string::npos ? module : module.substr(slash + 1);
  }
  return line.substr(0, open);
}

}  // namespace

std::string crashSummary(const std::string& log) {
  // The first line that starts (after its stamp, if any) with either record.
  std::istringstream in(log);
  std::string line, message;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string_view text = unstamped(line);
    if (startsWith(text, "panic: ") || startsWith(text, "fatal error: ")) {
      message = std::string(text);
      break;
    }
  }
  if (message.empty()) return "";
  std::vector<std::string> frames;
  while (frames.size() < 8 && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (unstamped(line).size() != line.size()) break;  // the next record of the log: the stacks ended
    if (line.empty() || line[0] == '\t' || line[0] == '[' || isTaskHeader(line)) continue;
    if (line.back() == ':') continue;  // the heading of a stack ("watchdog:")
    std::string name = frameName(line);
    if (!name.empty()) frames.push_back(name);
  }
  std::string joined;
  for (size_t i = 0; i < frames.size(); ++i) joined += (i ? " < " : "") + frames[i];
  return "crash: " + cutBytes(message, 160) + " · " + joined;
}

std::string lastCrash(const std::string& dataDir) {
  auto log = readFile(joinPath(dataDir, "log-prev.txt"));
  return log ? crashSummary(*log) : "";
}

}  // namespace tw
