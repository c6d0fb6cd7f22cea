#include "app/news_wiring.h"

#include "app/ticker_service.h"
#include "market/feed.h"

namespace tw {

std::shared_ptr<NewsStore> makeNewsStore(const Platform& platform) {
  return std::make_shared<NewsStore>(platform.net.http, platform.clock,
                                     news::builtinPublishers(platform.endpoints.news));
}

void wireNews(TickerService& svc) {
  std::shared_ptr<NewsStore> ns = svc.newsStore;
  if (!ns) return;
  svc.decks.hooks.newsFollow = [ns](const std::vector<NewsFeed>& feeds) { ns->follow(feeds); };
  svc.decks.hooks.newsPick = [ns, fd = svc.feed](const std::vector<NewsFeed>& feeds, const std::string& kw) {
    return fd ? ns->pick(feeds, kw, *fd) : std::vector<std::string>{};
  };
}

void startNews(TickerService& svc) {
  std::shared_ptr<NewsStore> ns = svc.newsStore;
  if (!ns) return;
  ns->setOnNews([&svc] { svc.relayout(); });
  if (svc.plat.net.http) svc.tasks.spawn([ns](std::stop_token stop) { ns->loop(stop); });
}

std::vector<NewsHeads> TickerService::StudioNews() {
  return newsStore ? newsStore->forStudio() : std::vector<NewsHeads>{};
}

void TickerService::OpenNews(const std::string& id) {
  if (!newsStore || !app) return;
  std::optional<std::string> link = newsStore->link(id);
  // Feeds are outside input: only web addresses reach the browser.
  if (!link || link->size() <= 3 || !isWebAddress(*link)) return;
  (void)app->openURL(*link);
}

}  // namespace tw
