#pragma once
// The address the program's service sends e-mail alerts to. The service
// names it in its answer to each e-mail; the last one named is kept in the
// data folder ("account-email.json"), so the studio shows it from the start
// of the next run too. It is the user's own address, not a secret.
#include <mutex>
#include <string>

namespace tw {

inline constexpr const char* kAccountEmailFile = "account-email.json";

class AccountEmail {
 public:
  // Reads the kept address from dataDir; an empty dataDir keeps it in
  // memory only.
  explicit AccountEmail(std::string dataDir);

  // The last address learned; "" when none is known.
  std::string get() const;
  // The service named this address: kept, and written to the data folder
  // when it differs from the one kept. An address that is empty, longer
  // than an address can be, or holds control characters is not taken.
  void learned(const std::string& email);

 private:
  const std::string path_;  // "" when nothing is written
  mutable std::mutex mu_;
  std::string email_;
};

// An address fit to keep and show: 1 to 254 bytes, no control characters.
bool keepableEmail(const std::string& email);

}  // namespace tw
