#pragma once
// The windows a desktop shell made, shared by the shells: each owned for the
// shell's life (a closed window stays until the end, since callers may still
// hold it), found by name (a name made again points at the newest), and
// listed in the order their names first appeared. Any thread; the windows'
// own methods are called outside the table's lock.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tw {

template <class W>
class WindowTable {
 public:
  W* add(const std::string& name, std::unique_ptr<W> window) {
    W* made = window.get();
    std::lock_guard lock(m_);
    if (byName_.find(name) == byName_.end()) order_.push_back(name);
    byName_[name] = made;
    all_.push_back(std::move(window));
    return made;
  }

  // The window of that name, unless it was closed.
  W* find(const std::string& name) const {
    std::lock_guard lock(m_);
    auto it = byName_.find(name);
    return it == byName_.end() || it->second->closed() ? nullptr : it->second;
  }

  // The open windows by name, in the order the names first appeared.
  template <class Base>
  std::vector<Base*> inOrder() const {
    std::lock_guard lock(m_);
    std::vector<Base*> out;
    for (const auto& name : order_) {
      auto it = byName_.find(name);
      if (it != byName_.end() && !it->second->closed()) out.push_back(it->second);
    }
    return out;
  }

  // Every window not closed, in the order made (also one whose name was
  // made again).
  std::vector<W*> open() const {
    std::lock_guard lock(m_);
    std::vector<W*> out;
    for (const auto& w : all_)
      if (!w->closed()) out.push_back(w.get());
    return out;
  }

  // The windows known by name: that one, or every one for an empty name.
  // They may close before the caller reaches them; it checks.
  std::vector<W*> named(const std::string& name) const {
    std::lock_guard lock(m_);
    std::vector<W*> out;
    for (const auto& [n, w] : byName_)
      if (name.empty() || n == name) out.push_back(w);
    return out;
  }

  // A closing window gives up its name, unless a newer one took it.
  void forget(W* window) {
    std::lock_guard lock(m_);
    auto it = byName_.find(window->name());
    if (it != byName_.end() && it->second == window) byName_.erase(it);
  }

 private:
  mutable std::mutex m_;
  std::map<std::string, W*> byName_;
  std::vector<std::string> order_;
  std::vector<std::unique_ptr<W>> all_;
};

}  // namespace tw
