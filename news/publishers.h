#pragma once
// The built-in publishers: public institutions whose press-release,
// statistical-release or news feeds every deck can pick by name.
#include <string>
#include <vector>

namespace tw::news {

struct Publisher {
  std::string name;
  std::string address;  // the feed's address
};

// The 31 publishers in catalogue order. With a base address (the "news"
// endpoint, for tests and the harness) every feed is asked of that host
// instead, at its own path and query.
std::vector<Publisher> builtinPublishers(const std::string& base = "");

// The address with its scheme and host replaced by base ("http://host:port").
std::string rebase(const std::string& address, const std::string& base);

}  // namespace tw::news
