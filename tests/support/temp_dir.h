#pragma once
// A fresh folder for one test, removed afterwards.
#include <filesystem>
#include <string>

namespace tw::test {

class TempDir {
 public:
  TempDir();
  // A folder that a death test's child process sees too. GoogleTest on
  // Windows has no fork: it starts the child afresh, and the child runs the
  // test again from its start, where a new folder would be another one. The
  // parent hands its folder to the child through the environment instead.
  enum SharedWithChild { sharedWithChild };
  explicit TempDir(SharedWithChild);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Paths with "/" between the parts, as the program joins them (the same as
  // string() except on Windows).
  std::string str() const { return path_.generic_string(); }
  std::string file(const std::string& name) const { return (path_ / name).generic_string(); }
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

 private:
  std::filesystem::path path_;
  bool owned_ = true;
};

}  // namespace tw::test
