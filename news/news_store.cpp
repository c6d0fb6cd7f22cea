#include "news/news_store.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "base/case_fold.h"
#include "base/log.h"
#include "base/unicode_space.h"
#include "market/feed.h"
#include "news/fetch.h"

namespace tw {
namespace {

constexpr std::string_view kEcbName = "European Central Bank";
// The ECB asks that reuse of its news name it as the source.
constexpr std::string_view kEcbTag = "ECB · free at ecb.europa.eu";

// Keywords and titles are compared case-folded: "übernahme" finds
// "ÜBERNAHME der Bank" as "rate" finds "Rates".
// "rate, inflation" → {"rate", "inflation"}: case-folded, trimmed of Unicode
// white space, no empty ones.
std::vector<std::string> keywordsOf(const std::string& text) {
  std::vector<std::string> out;
  const std::string all = foldCase(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string::npos) comma = all.size();
    std::string piece = trimUnicodeSpace(std::string_view(all).substr(start, comma - start));
    if (!piece.empty()) out.push_back(std::move(piece));
    start = comma + 1;
  }
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

int64_t unixMillis(WallTime t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

NewsStore::NewsStore(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock,
                     std::vector<news::Publisher> publishers)
    : http_(std::move(http)), clock_(std::move(clock)), publishers_(std::move(publishers)) {
  for (const auto& p : publishers_) builtin_.emplace(p.name, p.address);
}

std::string NewsStore::addressOf(const NewsFeed& feed) const {
  if (auto it = builtin_.find(feed.Name); it != builtin_.end()) return it->second;
  if (startsWith(feed.URL, "http://") || startsWith(feed.URL, "https://")) return feed.URL;
  return "";
}

void NewsStore::follow(const std::vector<NewsFeed>& feeds) {
  // The built-in publishers are always followed; a requested feed at the same
  // address replaces its entry, so the deck's own short label is used.
  std::map<std::string, NewsFeed> set;
  for (const auto& p : publishers_) set[p.address] = NewsFeed{p.name, p.name, ""};
  for (const auto& f : feeds) {
    std::string address = addressOf(f);
    if (!address.empty()) set[address] = f;
  }
  std::lock_guard lock(mu_);
  bool fresh = false;
  for (const auto& entry : set) fresh = fresh || !want_.contains(entry.first);
  want_ = std::move(set);
  if (fresh) {
    // Room for one signal: a second one while the first is pending is the same.
    wakePending_ = true;
    wakeSource_.request_stop();
  }
}

bool NewsStore::store(const std::string& address, Result<news::FetchedFeed> fetched) {
  bool changed = false;
  std::size_t keptOld = 0, hadItems = 0;
  {
    std::lock_guard lock(mu_);
    got_[address] = clock_->mono();
    if (fetched)
      errs_.erase(address);
    else
      errs_[address] = fetched.error();
    if (fetched) {
      auto before = items_.find(address);
      // A document that broke off with fewer items than the last good one
      // is a fragment of the feed: the earlier headlines stay.
      if (fetched->cutShort && before != items_.end() && fetched->items < before->second) {
        keptOld = fetched->items;
        hadItems = before->second;
      } else {
        std::vector<Headline>& stored = heads_[address];
        // A change is a different count or a different newest headline; the
        // list is replaced either way.
        if (stored.size() != fetched->heads.size() ||
            (!stored.empty() && stored.front().ID != fetched->heads.front().ID))
          changed = true;
        for (const auto& h : fetched->heads) links_[h.ID] = h.Link;
        stored = std::move(fetched->heads);
        items_[address] = fetched->items;
      }
    }
  }
  if (!fetched)
    logf("[news] {}: {}", address, fetched.error());
  else if (hadItems)
    logf("[news] {}: the feed broke off after {} items ({} before); the earlier headlines are kept", address, keptOld,
         hadItems);
  return changed;
}

bool NewsStore::pass(std::stop_token stop, const std::function<void()>& changed) {
  std::vector<std::string> due;
  {
    std::lock_guard lock(mu_);
    const MonoTime now = clock_->mono();
    for (const auto& entry : want_) {
      auto got = got_.find(entry.first);
      if (got == got_.end() || now - got->second >= kRefetch) due.push_back(entry.first);
    }
  }
  if (due.empty()) return false;

  // A few fetchers take the due feeds in turn; this thread hands on each
  // change as soon as it is stored.
  struct Progress {
    std::mutex m;
    std::condition_variable cv;
    std::size_t next = 0, done = 0, started = 0;
    bool changedSince = false, changedAny = false;
  } progress;
  auto fetcher = [&] {
    for (;;) {
      std::string address;
      {
        std::lock_guard lock(progress.m);
        if (progress.next == due.size() || stop.stop_requested()) break;
        address = due[progress.next++];
        ++progress.started;
      }
      Result<news::FetchedFeed> fetched = fail("no network");
      try {
        if (http_) fetched = news::fetchFeed(*http_, address, clock_->now());
      } catch (const std::exception& e) {
        fetched = fail(e.what());  // a failed fetch like any other, on a thread that must not end the program
      }
      const bool feedChanged = store(address, std::move(fetched));
      {
        std::lock_guard lock(progress.m);
        ++progress.done;
        if (feedChanged) progress.changedSince = progress.changedAny = true;
      }
      progress.cv.notify_all();
    }
  };
  std::vector<std::jthread> fetchers;
  for (std::size_t k = 0; k < std::min(kFetchesAtOnce, due.size()); ++k) fetchers.emplace_back(fetcher);

  std::unique_lock lock(progress.m);
  for (;;) {
    // Every fetch that was started is done, and no more will start.
    const auto finished = [&] {
      return progress.done == progress.started && (progress.next == due.size() || stop.stop_requested());
    };
    progress.cv.wait(lock, [&] { return progress.changedSince || finished(); });
    if (progress.changedSince) {
      progress.changedSince = false;
      if (changed) {
        lock.unlock();
        changed();
        lock.lock();
      }
      continue;
    }
    if (finished()) break;
  }
  const bool any = progress.changedAny;
  lock.unlock();
  fetchers.clear();  // joined: each has seen there is nothing left
  return any;
}

void NewsStore::loop(std::stop_token stop) {
  auto callHook = [this] {
    std::function<void()> hook;
    {
      std::lock_guard lock(mu_);
      hook = onNews_;
    }
    if (hook) hook();
  };
  while (!stop.stop_requested()) {
    pass(stop, callHook);
    // The pause ends early on a wake signal, or at once when one is pending.
    std::stop_source wake;
    {
      std::lock_guard lock(mu_);
      if (wakePending_) {
        wakePending_ = false;
        continue;
      }
      wakeSource_ = wake;
    }
    {
      std::stop_callback forward(stop, [&wake] { wake.request_stop(); });
      clock_->sleepFor(kPause, wake.get_token());
    }
    std::lock_guard lock(mu_);
    wakePending_ = false;
  }
}

std::vector<std::string> NewsStore::pick(const std::vector<NewsFeed>& feeds, const std::string& keywords,
                                         Feed& quotes) {
  struct Found {
    Headline head;
    const NewsFeed* feed;
  };
  std::vector<Found> found;
  {
    std::lock_guard lock(mu_);
    for (const auto& f : feeds) {
      std::string address = addressOf(f);
      if (address.empty()) continue;
      auto it = heads_.find(address);
      if (it == heads_.end()) continue;
      for (const auto& h : it->second) found.push_back(Found{h, &f});
    }
  }
  // Newest first across the feeds; equal times keep the feeds' order.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.head.At > b.head.At; });

  const std::vector<std::string> kws = keywordsOf(keywords);
  std::vector<std::string> keys;
  for (const auto& [h, feed] : found) {
    if (!kws.empty()) {
      const std::string title = foldCase(h.Title);
      if (std::none_of(kws.begin(), kws.end(), [&](const std::string& k) { return title.find(k) != std::string::npos; }))
        continue;
    }
    Quote q;
    q.Kind = "news";
    q.Sym = h.ID;
    q.Disp = h.Title;
    q.Tag = feed->Name == kEcbName ? std::string(kEcbTag) : (feed->Short.empty() ? feed->Name : feed->Short);
    q.Name = feed->Name;
    q.Ts = unixMillis(h.At);
    quotes.setNews(q);
    keys.push_back(newsKey(h.ID));
  }
  return keys;
}

std::vector<NewsHeads> NewsStore::forStudio() {
  std::vector<NewsHeads> out;
  std::lock_guard lock(mu_);
  for (const auto& [address, feed] : want_) {
    auto it = heads_.find(address);
    auto err = errs_.find(address);
    const bool hasHeads = it != heads_.end() && !it->second.empty();
    if (!hasHeads && err == errs_.end()) continue;
    NewsHeads entry{feed.Name, {}, err != errs_.end() ? err->second : std::string()};
    if (hasHeads)
      for (const auto& h : it->second) entry.Heads.push_back(h.Title);
    out.push_back(std::move(entry));
  }
  return out;
}

std::optional<std::string> NewsStore::link(const std::string& id) {
  std::lock_guard lock(mu_);
  auto it = links_.find(id);
  if (it == links_.end()) return std::nullopt;
  return it->second;
}

void NewsStore::setOnNews(std::function<void()> hook) {
  std::lock_guard lock(mu_);
  onNews_ = std::move(hook);
}

std::vector<std::string> NewsStore::followed() {
  std::vector<std::string> out;
  std::lock_guard lock(mu_);
  for (const auto& entry : want_) out.push_back(entry.first);
  return out;
}

std::vector<Headline> NewsStore::headlines(const std::string& address) {
  std::lock_guard lock(mu_);
  auto it = heads_.find(address);
  return it == heads_.end() ? std::vector<Headline>{} : it->second;
}

}  // namespace tw
