#pragma once
// Connects the price history to the service: the keys it follows (every
// key of the layout, pinned ones included, and the open card's), the live
// quotes it extends the series with, the "history" event of the open card,
// and the bound operation History.
#include <string>

#include "alerts/past_conds.h"
#include "market/history/history_store.h"
#include "platform/json.h"
#include "platform/result.h"

namespace tw {

class TickerService;

// Makes svc.history, keeping its files in the data folder's "history" folder.
void wireHistory(TickerService& svc);
// Start-up: the history worker's loop (on a platform with a network).
void startHistory(TickerService& svc);

// The quote key of a card's symbol: a key stays as it is; a bare symbol is
// the coin's, else the stock's, else the index's, as the card shows it.
std::string historyKeyOf(TickerService& svc, const std::string& symbolOrKey);

// The history the alert conditions read; empty when none is kept.
PastPrices pastPricesOf(TickerService& svc, const std::string& keyOrSym);

// {"points":[[ms, close], ...], "high": h, "low": l}; "live": true when the
// series was built from the live quotes only.
Json historyJson(const HistoryView& view);

}  // namespace tw
