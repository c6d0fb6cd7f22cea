// The decks' bound operations.
#include "decks/bind.h"

#include "app/ticker_service.h"
#include "decks/studio_store.h"
#include "market/feed.h"

namespace tw {

void bindDecks(TickerService& svc, Registry& r) {
  r.bindFn("Layout", [&svc]() { return layoutJson(svc.Layout()); });
  r.bindFn("Quotes", [&svc]() {
    Json out = Json::array();
    for (const auto& q : svc.Quotes()) out.push_back(q);
    return out;
  });
  r.bindFn("StudioMarket", [&svc]() {
    Json out = Json::array();
    for (const auto& row : svc.StudioMarket()) out.push_back(row);
    return out;
  });
  r.bindFn("StudioLoad", [&svc]() { return svc.StudioLoad(); });
  r.bindFn("StudioSave", [&svc](std::string document) { svc.StudioSave(document); });
  r.bindFn("StudioPublish", [&svc](Json lines) -> Result<void> {
    auto parsed = linesFromJson(lines);
    if (!parsed) return fail(parsed.error());
    svc.StudioPublish(std::move(parsed.value()));
    return {};
  });
  r.bindFn("SaveDeck", [&svc](std::string name, std::string content) { return svc.SaveDeck(name, content); });
  r.bindFn("CopyText", [&svc](std::string text) { svc.CopyText(text); });
}

}  // namespace tw
