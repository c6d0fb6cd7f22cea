#pragma once
// What the alerts need from the rest of the program, handed in at start-up:
// the published decks with the bar layout, quotes, the alert settings, the
// pages' events and the desktop notifications. Delivery channels plug in
// through a seam of their own.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alerts/fired.h"
#include "alerts/past_conds.h"
#include "decks/line_info.h"
#include "decks/studio_line.h"
#include "market/quote.h"
#include "platform/json.h"
#include "platform/result.h"

namespace tw {

// The settings the alerts read.
struct AlertPrefs {
  std::string grade1, grade2, grade3;  // action lists: "blink", "sound", "toast", "bar"
  std::string quiet;                   // quiet hours "HH:MM-HH:MM"; "" for none
  std::string keep;                    // days to keep the logs; "" for always
};

// The published deck lines and the bar layout, taken together. The lines
// are shared and never changed: publishing makes a new list.
struct AlertDecks {
  std::shared_ptr<const std::vector<StudioLine>> lines;
  std::vector<LineInfo> layout;
};

struct AlertHost {
  // The deck lines and a copy of the layout, taken under the deck store's
  // lock. Of each line the evaluation reads its slot, name, market and alerts.
  std::function<AlertDecks()> decks;
  // The quote store's quote of a full key (an empty quote when unknown).
  std::function<Quote(const std::string& key)> quote;
  // The quote of a bare symbol: the coin, else the stock, else the index.
  std::function<Quote(const std::string& sym)> quoteOf;
  // The price history of a full key or a bare symbol (empty when none is kept).
  std::function<PastPrices(const std::string& keyOrSym)> past;
  std::function<AlertPrefs()> prefs;
  // Sends a named event to every window.
  std::function<void(const std::string& event, const Json& data)> emit;
  // Opens a folder in the file manager.
  std::function<Result<void>(const std::string& folder)> openFolder;
};

// The desktop notification service: shows a notification with an id, a title
// and a body.
using Notify = std::function<Result<void>(const std::string& id, const std::string& title, const std::string& body)>;

// The delivery channels (Telegram, Discord, Slack, webhooks, e-mail).
class DeliveryChannels {
 public:
  virtual ~DeliveryChannels() = default;
  // The channel a rule's delivery choice names; "" when it names none.
  virtual std::string channelOf(const std::string& choice) = 0;
  // Sends one fired alert through the channel.
  virtual Result<void> sendChannel(const std::string& channel, const Fired& record) = 0;
};

}  // namespace tw
