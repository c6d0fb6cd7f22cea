#pragma once
// The decks at work: the layout recomputed from the published decks and the
// market (relayout), the quotes of the bar lines and the pump that sends the
// changed ones, and the studio's operations on its document, the published
// line slots and deck packages.
//
// What the decks need from the rest of the program comes in through
// DecksDeps and DeckHooks; the decks never reach into the service object.
#include <atomic>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "decks/deck_hooks.h"
#include "decks/line_info.h"
#include "decks/studio_line.h"
#include "market/market_row.h"
#include "market/quote.h"
#include "platform/clock.h"
#include "platform/result.h"
#include "platform/shell.h"

namespace tw {

class StudioStore;
class Feed;

struct DecksDeps {
  StudioStore* studio = nullptr;  // the deck store; every operation needs it
  Feed* feed = nullptr;           // the quote store; none: no quotes and no market rows
  Shell* shell = nullptr;         // the "layout" and "quotes" events, the save dialog, the clipboard
  Clock* clock = nullptr;
  std::function<void()> apply;    // queues the placement of the bars
};

class Decks {
 public:
  explicit Decks(DecksDeps deps) : deps_(std::move(deps)) {}
  Decks(const Decks&) = delete;
  Decks& operator=(const Decks&) = delete;

  // The other parts' operations that relayout reads and re-aims; set before
  // the first relayout.
  DeckHooks hooks;

  // ---- the layout and the line quotes ----
  // A copy of the layout.
  std::vector<LineInfo> layout() const;
  // Recomputes the layout; when it changed, re-aims the streams and pollers,
  // tells the pages and places the bars again.
  void relayout();
  // The current quote of every key of every line, tagged with its line.
  std::vector<Quote> quotes();
  // Without changes: as quotes(). With the changed quotes of the quote store:
  // only those, placed on every line that shows them.
  std::vector<Quote> quotesFor(const std::map<std::string, Quote>* changes);
  // The crypto quote of a bare symbol, else its stock quote, else its index quote.
  Quote quoteOf(const std::string& symbol);
  // The market rows the studio's rules rank.
  std::vector<MarketRow> studioMarket();
  // Sends the changed line quotes as the "quotes" event every 250 ms.
  void pump(std::stop_token stop);

  // ---- the studio ----
  // The studio's own document; "" when there is none; an error when the
  // file is there but cannot be read. After such an error no save is
  // written until a load succeeds: the page never read what it would replace.
  Result<std::string> studioLoad();
  // Writes the page's document; an error, and nothing written, for a text
  // that is not one JSON object or that a load would refuse for its size.
  Result<void> studioSave(const std::string& document);
  // Stores the six line slots; when they differ, writes "lines.json" and
  // relayouts. Lines beyond the bounds of checkLines, or too large for the
  // next start to read, are refused with nothing changed.
  Result<void> studioPublish(std::vector<StudioLine> lines);
  // Asks where to save a deck package and writes it there; "" when cancelled.
  Result<std::string> saveDeck(const std::string& name, const std::string& content);
  void copyText(const std::string& text);

 private:
  const DecksDeps deps_;
  std::atomic<bool> studioUnread_{false};  // the last load failed
};

}  // namespace tw
