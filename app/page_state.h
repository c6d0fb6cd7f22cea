#pragma once
// Where the user left a page: a small text each page writes about itself
// (its tab, selection, scroll position) and reads back when it loads again.
// Windows let their page go a while after they close; this outlives the
// page for the life of the process, and is never written to disk.
#include <map>
#include <mutex>
#include <string>

#include "platform/registry.h"

namespace tw {

class PageStates {
 public:
  // Limits: a page's text and the number of pages kept; anything beyond is refused.
  static constexpr size_t kMaxText = 64 * 1024;
  static constexpr size_t kMaxPages = 16;
  static constexpr size_t kMaxName = 40;

  // The text last put for the page, "" when none.
  std::string get(const std::string& page) const;
  // Keeps the text for the page (an empty text forgets it); false when refused.
  bool put(const std::string& page, std::string text);

 private:
  mutable std::mutex mu_;
  std::map<std::string, std::string> texts_;
};

// Binds PageState (page) → text and SetPageState (page, text).
void bindPageState(Registry& registry);

}  // namespace tw
