#pragma once
// Connects the news store to the service: the feeds relayout follows, the
// headlines the layout picks, the news hook, the fetch loop, and the bound
// operations StudioNews and OpenNews.
#include <memory>

#include "news/news_store.h"
#include "platform/platform.h"

namespace tw {

class TickerService;

// The news store of this platform: its HTTP client, clock and the built-in
// publishers (asked of the "news" endpoint when one is set).
std::shared_ptr<NewsStore> makeNewsStore(const Platform& platform);

// Plugs svc.newsStore into relayout's news hooks.
void wireNews(TickerService& svc);

// Start-up: the news hook recomputes the layout, and the fetch loop starts
// (on a platform with a network).
void startNews(TickerService& svc);

}  // namespace tw
