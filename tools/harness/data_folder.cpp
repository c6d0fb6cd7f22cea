#include "tools/harness/data_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace tw::harness {

namespace {

Result<std::string> makeTempFolder(const char* prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return fail("cannot make a temporary folder in " + base.string());
  return pattern;
}

}  // namespace

Result<DataFolder> DataFolder::prepare(const std::string& data) {
  DataFolder f;
  std::error_code ec;
  if (data.empty()) {
    auto root = makeTempFolder("tickwell-harness-");
    if (!root) return fail(root.error());
    f.removeOnEnd_ = *root;
    f.configDir_ = *root;
    f.data_ = (fs::path(*root) / "Tickwell").string();
    if (auto made = makeDirs(f.data_); !made) return fail(made.error());
    return f;
  }

  if (auto made = makeDirs(data); !made) return fail("cannot make the data folder " + data + ": " + made.error());
  fs::path abs = fs::weakly_canonical(fs::absolute(data, ec), ec);
  if (ec) return fail("cannot resolve the data folder " + data);
  f.data_ = abs.string();
  if (abs.filename() == "Tickwell") {
    f.configDir_ = abs.parent_path().string();
    return f;
  }
  // Any other name: a private configuration folder whose "Tickwell" links to it.
  auto root = makeTempFolder("tickwell-harness-");
  if (!root) return fail(root.error());
  f.removeOnEnd_ = *root;
  f.configDir_ = *root;
  fs::create_directory_symlink(abs, fs::path(*root) / "Tickwell", ec);
  if (ec) return fail("cannot link the data folder: " + ec.message());
  return f;
}

DataFolder::DataFolder(DataFolder&& other) noexcept
    : data_(std::move(other.data_)),
      configDir_(std::move(other.configDir_)),
      removeOnEnd_(std::exchange(other.removeOnEnd_, std::string())) {}

DataFolder::~DataFolder() {
  if (removeOnEnd_.empty()) return;
  // remove_all removes a symbolic link itself, never what it points to.
  std::error_code ec;
  fs::remove_all(removeOnEnd_, ec);
}

}  // namespace tw::harness
