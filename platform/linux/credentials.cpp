// The credential store: the Secret Service (gnome-keyring, KWallet) through
// libsecret, one item per target under the schema "app.tickwell.Credential".
#include <libsecret/secret.h>

#include "platform/linux/linux_desktop.h"

namespace tw::linux_shell {
namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {
      "app.tickwell.Credential",
      SECRET_SCHEMA_NONE,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &s;
}

// The error's text names the store's trouble, never the secret.
std::string describe(GError* error, const char* what) {
  std::string text = std::string("cannot ") + what + " the credential";
  if (error) {
    text += ": ";
    text += error->message;
    g_error_free(error);
  }
  return text;
}

}  // namespace

Result<void> LinuxDesktop::credWrite(const std::string& target, const std::string& secret) {
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, target.c_str(), secret.c_str(),
                                           nullptr, &error, "target", target.c_str(), nullptr);
  if (!ok || error) return fail(describe(error, "store"));
  return {};
}

std::optional<std::string> LinuxDesktop::credRead(const std::string& target) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "target", target.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!secret) return std::nullopt;
  std::string out = secret;
  secret_password_free(secret);
  return out;
}

Result<void> LinuxDesktop::credDelete(const std::string& target) {
  GError* error = nullptr;
  secret_password_clear_sync(schema(), nullptr, &error, "target", target.c_str(), nullptr);
  if (error) return fail(describe(error, "delete"));
  return {};
}

}  // namespace tw::linux_shell
