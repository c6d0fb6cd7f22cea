#include "app/page_state.h"

#include <memory>

namespace tw {

std::string PageStates::get(const std::string& page) const {
  std::lock_guard lock(mu_);
  auto it = texts_.find(page);
  return it == texts_.end() ? std::string() : it->second;
}

bool PageStates::put(const std::string& page, std::string text) {
  if (page.empty() || page.size() > kMaxName || text.size() > kMaxText) return false;
  std::lock_guard lock(mu_);
  if (text.empty()) {
    texts_.erase(page);
    return true;
  }
  if (!texts_.count(page) && texts_.size() >= kMaxPages) return false;
  texts_[page] = std::move(text);
  return true;
}

void bindPageState(Registry& registry) {
  auto states = std::make_shared<PageStates>();
  registry.bindFn("PageState", [states](std::string page) { return states->get(page); });
  registry.bindFn("SetPageState", [states](std::string page, std::string text) -> Result<void> {
    if (!states->put(page, std::move(text))) return fail("the page's state is too large to keep");
    return {};
  });
}

}  // namespace tw
