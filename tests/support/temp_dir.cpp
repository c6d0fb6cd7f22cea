#include "support/temp_dir.h"

#include "platform/posix_compat.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tw::test {

namespace {
constexpr const char* kParentFolder = "TICKWELL_TEST_PARENT_FOLDER";
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tickwell-test-XXXXXX").string();
  if (!posix::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::TempDir(SharedWithChild) {
  const char* parent = std::getenv(kParentFolder);
  if (parent && *parent) {
    path_ = parent;
    owned_ = false;
    return;
  }
  TempDir made;
  path_ = made.path_;
  made.owned_ = false;
  posix::setenv(kParentFolder, path_.string().c_str(), 1);
}

TempDir::~TempDir() {
  if (!owned_) return;
  if (const char* parent = std::getenv(kParentFolder); parent && path_ == parent)
    posix::setenv(kParentFolder, "", 1);
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& text) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream(path_ / name, std::ios::binary) << text;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tw::test
