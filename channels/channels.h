#pragma once
// The delivery channels: a fired alert sent as a Telegram message, a Discord
// or Slack post, a JSON post to the user's own address, or an e-mail through
// the program's service; and the set-up, test, listing and removal of the
// channels for the studio.
//
// The secrets (bot token, chat id, webhook addresses) live only in the
// credential store; no error text, log line or event carries them. Sends may
// run on several threads at once: the credential store and the settings are
// the only shared state.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alerts/alert_host.h"
#include "base/settings.h"
#include "channels/account_email.h"
#include "channels/channel_config.h"
#include "platform/clock.h"
#include "platform/desktop_os.h"
#include "platform/endpoints.h"
#include "platform/net.h"

namespace tw {

// One channel as the studio lists it.
struct ChannelInfo {
  std::string Name;
  bool Set = false;  // set up (e-mail: e-mail alerts on)
  std::string Hint;  // what it sends to, shortened; e-mail: the account's address
  bool Bare = false;  // e-mail only: the e-mails leave out symbol and price
  bool operator==(const ChannelInfo&) const = default;
};

// {"name", "set", "hint", "bare"} in this order.
void to_json(Json& j, const ChannelInfo& c);

struct ChannelsDeps {
  std::shared_ptr<DesktopOS> os;  // the credential store
  std::shared_ptr<HttpClient> http;
  Endpoints endpoints;  // the Telegram Bot API and the service endpoint
  std::shared_ptr<SettingsAccess> settings;
  std::shared_ptr<Clock> clock;
  // The account identification of the e-mail request: the install id.
  std::function<Result<std::string>()> accountId;
  // Called after emailAlerts or emailBare changed.
  std::function<void()> settingsChanged;
  Millis sendTimeout{10000};
  Millis emailTimeout{15000};
  // Where the account's address is kept between runs; "" keeps it in memory.
  std::string dataDir;
};

// A channel's stored configuration as read now.
struct ChannelState {
  ChannelCfg cfg;
  bool set = false;  // the credential reads, parses and has a non-empty a
};

class Channels final : public DeliveryChannels {
 public:
  explicit Channels(ChannelsDeps deps);

  // ---- sending ----
  std::string channelOf(const std::string& choice) override;
  // One alert through a channel; "email" goes to sendEmail.
  Result<void> sendChannel(const std::string& name, const Fired& record) override;
  Result<void> sendEmail(const Fired& record);
  ChannelState readChannel(const std::string& name) const;

  // ---- the studio's operations ----
  std::vector<ChannelInfo> list() const;
  // Stores the configuration and sends a test; a failed test puts back what
  // was stored before. "email" switches e-mail alerts on and sends a test
  // e-mail, a and b unused.
  Result<void> set(const std::string& name, const std::string& a, const std::string& b);
  Result<void> test(const std::string& name);
  // Forgets a channel; "email" switches e-mail alerts off.
  Result<void> remove(const std::string& name);
  void emailBare(bool bare);

 private:
  Result<void> post(const std::string& name, const std::string& url, const Json& body);
  Result<void> setEmail();
  void setEmailAlerts(bool on);
  WallTime now() const;

  ChannelsDeps d_;
  AccountEmail accountEmail_;  // the account's address, as the service last named it
};

}  // namespace tw
