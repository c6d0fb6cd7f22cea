#include "app/channel_wiring.h"

#include "alerts/alerter.h"
#include "app/ticker_service.h"
#include "base/install_id.h"
#include "channels/channels.h"
#include "decks/studio_store.h"

namespace tw {

void wireChannels(TickerService& svc) {
  ChannelsDeps deps;
  deps.os = svc.plat.os;
  deps.http = svc.plat.net.http;
  deps.endpoints = svc.plat.endpoints;
  deps.settings = svc.settingsStore;
  deps.clock = svc.plat.clock;
  // The install id lives in the data folder, beside the decks.
  std::string dataDir = svc.studioStore ? svc.studioStore->dir : svc.settingsStore->folder();
  deps.accountId = [dataDir]() -> Result<std::string> { return readOrMakeInstallId(dataDir); };
  deps.dataDir = dataDir;
  // E-mail alerts switched on or off show on every page at once.
  deps.settingsChanged = [s = &svc] { s->apply(); };
  svc.channels = std::make_shared<Channels>(std::move(deps));
  if (svc.alerter) svc.alerter->setChannels(svc.channels);
}

}  // namespace tw
