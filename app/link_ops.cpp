// The links' bound operations: the link subsystem over this service's
// settings store, quote lookup, card and platform.
#include "app/ticker_service.h"
#include "desktop/card.h"
#include "links/hand_off.h"
#include "links/link_targets.h"
#include "links/links.h"
#include "market/quote.h"

namespace tw {
namespace {

LinkSettings linkSettings(const Settings& s) {
  LinkSettings out;
  out.crypto = s.LinkCrypto;
  out.cryptoURL = s.LinkCryptoURL;
  out.index = s.LinkIndex;
  out.indexURL = s.LinkIndexURL;
  out.stock = s.LinkStock;
  out.stockURL = s.LinkStockURL;
  out.htsPath = s.HTSPath;
  return out;
}

LinkDeps linkDeps(TickerService& svc) {
  return LinkDeps{
      *svc.app,
      *svc.plat.os,
      [&svc] { return linkSettings(svc.settingsStore->get()); },
      [&svc](const std::string& sym) { return svc.decks.quoteOf(sym); },
      [&svc] { closeCard(svc.bars); },
  };
}

}  // namespace

Json TickerService::LinkTargets() { return linkTargetsJson(); }

std::string TickerService::LinkLabel(const std::string& symbol) { return linkLabel(linkDeps(*this), symbol); }

void TickerService::OpenLink(const std::string& symbol) { openLink(linkDeps(*this), symbol); }

Settings TickerService::PickHTS() {
  if (auto path = chooseProgram(*app)) settingsStore->update([&](Settings& s) { s.HTSPath = *path; });
  Settings s = settingsStore->get();
  app->emit("settings", toJson(s));
  return s;
}

}  // namespace tw
