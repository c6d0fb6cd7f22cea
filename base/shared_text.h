#pragma once
// A text read and written by several threads: every read is a whole copy.
#include <mutex>
#include <string>

namespace tw {

class SharedText {
 public:
  std::string get() const {
    std::lock_guard lock(m_);
    return v_;
  }
  void set(std::string v) {
    std::lock_guard lock(m_);
    v_ = std::move(v);
  }
  // Sets v and returns the text it replaced, in one step.
  std::string exchange(std::string v) {
    std::lock_guard lock(m_);
    std::swap(v_, v);
    return v;
  }

 private:
  mutable std::mutex m_;
  std::string v_;
};

}  // namespace tw
