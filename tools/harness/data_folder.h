#pragma once
// The program keeps its files in <configuration folder>/Tickwell. The harness
// is given the data folder itself, so it hands the program a configuration
// folder whose "Tickwell" is that folder.
#include <string>

#include "platform/result.h"

namespace tw::harness {

class DataFolder {
 public:
  // data "" makes a throw-away folder, removed again at the end.
  static Result<DataFolder> prepare(const std::string& data);
  DataFolder(DataFolder&& other) noexcept;
  DataFolder& operator=(DataFolder&&) = delete;
  ~DataFolder();

  const std::string& data() const { return data_; }            // where the files are
  const std::string& configDir() const { return configDir_; }  // what the program is given

 private:
  DataFolder() = default;
  std::string data_, configDir_;
  std::string removeOnEnd_;  // a folder of our own making, removed at the end
};

}  // namespace tw::harness
