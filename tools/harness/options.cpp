#include "tools/harness/options.h"

#include <charconv>

namespace tw::harness {

const char* const usage =
    "usage: tickwell-harness [--data DIR] [--endpoints FILE] [--monitors LIST] [--port N]\n"
    "  --data DIR        the data folder (default: a throw-away folder)\n"
    "  --endpoints FILE  JSON object of endpoint name -> base address\n"
    "  --monitors LIST   WxH[@SCALE][+X+Y],... the first primary (default 1920x1080)\n"
    "  --port N          loopback port for pages and bridge (0 picks a free one)\n";

Result<Options> parseOptions(const std::vector<std::string>& args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inline_ = false;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_ = true;
    }
    if (name != "--data" && name != "--endpoints" && name != "--monitors" && name != "--port")
      return fail("unknown option " + args[i]);
    if (!inline_) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++i];
    }
    if (name == "--data") {
      if (value.empty()) return fail("--data needs a folder");
      o.data = value;
    } else if (name == "--endpoints") {
      o.endpoints = value;
    } else if (name == "--monitors") {
      o.monitors = value;
    } else {
      int port = -1;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535)
        return fail("--port needs a number from 0 to 65535");
      o.port = port;
    }
  }
  return o;
}

}  // namespace tw::harness
