#include "platform/registry.h"

#include <mutex>
#include <stdexcept>

namespace tw {

void Registry::bind(const std::string& name, Handler handler) {
  std::unique_lock lock(m_);
  uint32_t id = fnv1a(name);
  // Two names with one id would make one of them unreachable by id; such a
  // pair is a fault of the program, found by the tests that bind its names.
  if (auto it = byId_.find(id); it != byId_.end() && it->second.name != name)
    throw std::logic_error("\"" + name + "\" has the same id as \"" + it->second.name + "\"");
  ids_[name] = id;
  byId_[id] = Entry{name, std::move(handler)};
}

Result<Json> Registry::call(const std::string& name, const Json& args) const {
  return run(fnv1a(name), &name, args);
}

Result<Json> Registry::call(uint32_t id, const Json& args) const { return run(id, nullptr, args); }

Result<Json> Registry::run(uint32_t id, const std::string* calledAs, const Json& args) const {
  Handler handler;
  std::string name;
  {
    std::shared_lock lock(m_);
    auto it = byId_.find(id);
    // The id finds the entry; a name is still its own, not any other with the same hash.
    if (it == byId_.end() || (calledAs && *calledAs != it->second.name)) return fail("unknown operation");
    handler = it->second.handler;
    name = it->second.name;
  }
  // A handler's exception is an error of that call, never of the caller.
  try {
    return handler(args);
  } catch (const std::exception& e) {
    return fail(name + ": " + e.what());
  }
}

void Registry::markWaiting(const std::string& name) {
  std::unique_lock lock(m_);
  waiting_.insert(name);
}

bool Registry::waits(const std::string& name) const {
  std::shared_lock lock(m_);
  return waiting_.count(name) > 0;
}

bool Registry::has(const std::string& name) const {
  std::shared_lock lock(m_);
  return ids_.count(name) > 0;
}

std::vector<std::string> Registry::names() const {
  std::shared_lock lock(m_);
  std::vector<std::string> out;
  for (auto& [name, id] : ids_) out.push_back(name);
  return out;
}

std::optional<std::string> Registry::nameOf(uint32_t id) const {
  std::shared_lock lock(m_);
  auto it = byId_.find(id);
  if (it == byId_.end()) return std::nullopt;
  return it->second.name;
}

}  // namespace tw
