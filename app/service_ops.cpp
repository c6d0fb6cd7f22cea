// The bound operations that the decks and the bar windows answer: each hands
// the call to the subsystem's own object.
#include "app/ticker_service.h"
#include "desktop/card.h"
#include "desktop/placement.h"
#include "desktop/visibility.h"
#include "reports/version.h"

namespace tw {

std::string TickerService::AppVersion() { return appVersion(); }

// ---- decks ----

std::vector<LineInfo> TickerService::Layout() { return decks.layout(); }
std::vector<Quote> TickerService::Quotes() { return decks.quotes(); }
std::vector<MarketRow> TickerService::StudioMarket() { return decks.studioMarket(); }
Result<std::string> TickerService::StudioLoad() { return decks.studioLoad(); }
Result<void> TickerService::StudioSave(const std::string& document) { return decks.studioSave(document); }
Result<void> TickerService::StudioPublish(std::vector<StudioLine> lines) {
  return decks.studioPublish(std::move(lines));
}
Result<std::string> TickerService::SaveDeck(const std::string& name, const std::string& content) {
  return decks.saveDeck(name, content);
}
void TickerService::CopyText(const std::string& text) { decks.copyText(text); }

// ---- bar windows and card ----

std::vector<std::string> TickerService::Monitors() { return monitorLabels(bars); }
std::vector<int64_t> TickerService::SpanInfo(const std::string& name) { return spanInfo(bars, name); }

void TickerService::ReportFlow(const std::string& name, std::vector<double> numbers) {
  app->queue([this, name, numbers = std::move(numbers)] { reportFlow(bars, name, numbers); });
}

void TickerService::StartDrag() { startDrag(bars); }
void TickerService::OpenCard(const std::string& name, const std::string& sym, int x) { openCard(bars, name, sym, x); }
void TickerService::CloseCard() { closeCard(bars); }

Json TickerService::CardQuote(const std::string& sym) {
  if (cardQuote) return cardQuote(sym);
  return Json(decks.quoteOf(sym));
}

}  // namespace tw
