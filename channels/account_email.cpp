#include "channels/account_email.h"

#include "base/log.h"
#include "base/stored_file.h"
#include "platform/files.h"
#include "platform/json.h"

namespace tw {
namespace {

// The longest address mail can carry (RFC 5321's path limit less its brackets).
constexpr size_t kMaxEmailLength = 254;
// Far more than one address and its key take.
constexpr size_t kMaxFileBytes = 4096;

}  // namespace

bool keepableEmail(const std::string& email) {
  if (email.empty() || email.size() > kMaxEmailLength) return false;
  for (unsigned char c : email)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

AccountEmail::AccountEmail(std::string dataDir)
    : path_(dataDir.empty() ? std::string() : joinPath(dataDir, kAccountEmailFile)) {
  if (path_.empty()) return;
  const char* instead = "the address shows after the next e-mail";
  auto text = readStored(path_, instead, kMaxFileBytes);
  if (!text) return;
  Json doc = Json::parse(*text, nullptr, false);
  auto it = doc.is_object() ? doc.find("email") : doc.end();
  if (!doc.is_object() || it == doc.end() || !it->is_string() || !keepableEmail(it->get<std::string>())) {
    logRefused(path_, "not an address", instead);
    return;
  }
  email_ = it->get<std::string>();
}

std::string AccountEmail::get() const {
  std::lock_guard lock(mu_);
  return email_;
}

void AccountEmail::learned(const std::string& email) {
  if (!keepableEmail(email)) return;
  std::lock_guard lock(mu_);
  if (email == email_) return;
  email_ = email;
  if (path_.empty()) return;
  // Written under the lock, so two e-mails answered at once leave the later
  // address in the file as in memory.
  Json doc = {{"email", email_}};
  if (auto written = writeFileAtomic(path_, doc.dump(-1, ' ', false, Json::error_handler_t::replace)); !written)
    logf("{}: {}", kAccountEmailFile, written.error());
}

}  // namespace tw
