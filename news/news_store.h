#pragma once
// The news store: the feeds the decks follow, their latest headlines, and the
// one background task that fetches them. Headlines become "n:" quotes of the
// quote store when a line picks them, so the bar scrolls them like prices.
//
// One mutex guards every field; the network is never used under it, and the
// news hook is called without it. When the deck store's lock is held too
// (the layout picks headlines), it is taken first.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "decks/studio_line.h"
#include "news/fetch.h"
#include "news/headline.h"
#include "news/publishers.h"
#include "platform/clock.h"
#include "platform/net.h"

namespace tw {

class Feed;

class NewsStore {
 public:
  // Fetches go through http (none: nothing is fetched). publishers are the
  // built-in ones, always followed.
  NewsStore(std::shared_ptr<HttpClient> http, std::shared_ptr<Clock> clock, std::vector<news::Publisher> publishers);

  // Fetch pacing: a feed is fetched again once refetch has passed; the loop
  // looks for due feeds every pause, or at once when woken.
  static constexpr Millis kRefetch{300'000};
  static constexpr Millis kPause{30'000};
  // Feeds fetched at once in a pass: a slow or silent feed holds up one
  // fetch, not the others.
  static constexpr std::size_t kFetchesAtOnce = 4;

  // Follows the built-in publishers and these feeds (those with an address).
  // A feed address not followed before wakes the fetch loop.
  void follow(const std::vector<NewsFeed>& feeds);
  // The fetch loop: fetches the due feeds, a few at once, calls the news
  // hook as soon as fetches of the pass changed headlines, and pauses. Runs
  // until stopped.
  void loop(std::stop_token stop);
  // One pass of the loop; true when any feed's headlines changed. changed,
  // when given, is called (without the lock) as fetches that changed
  // headlines finish, while slower ones go on.
  bool pass(std::stop_token stop = {}, const std::function<void()>& changed = {});
  // The "n:" keys of the feeds' headlines, newest first across the feeds,
  // only those whose title holds one of the comma-separated keywords (any
  // case) when there are keywords; each is stored in quotes first.
  std::vector<std::string> pick(const std::vector<NewsFeed>& feeds, const std::string& keywords, Feed& quotes);
  // One entry per followed feed that has headlines or whose last fetch
  // failed: its name, its titles and that failure's text.
  std::vector<NewsHeads> forStudio();
  // The article address of a headline id ever fetched.
  std::optional<std::string> link(const std::string& id);
  // Called (without the lock) after a pass that changed headlines.
  void setOnNews(std::function<void()> hook);

  // The address a feed is fetched from: the built-in one for a publisher's
  // name, else its own http(s) address; "" when it has none.
  std::string addressOf(const NewsFeed& feed) const;
  // The followed addresses.
  std::vector<std::string> followed();
  // The stored headlines of an address, newest first.
  std::vector<Headline> headlines(const std::string& address);

 private:
  const std::shared_ptr<HttpClient> http_;
  const std::shared_ptr<Clock> clock_;
  const std::vector<news::Publisher> publishers_;
  std::map<std::string, std::string, std::less<>> builtin_;  // publisher name → address

  std::mutex mu_;
  std::map<std::string, NewsFeed> want_;                // address → feed to follow
  std::map<std::string, std::vector<Headline>> heads_;  // address → newest first, at most five
  std::map<std::string, std::string> links_;            // headline id → article address; never shrinks
  std::map<std::string, MonoTime> got_;                 // address → last fetch, successful or not
  std::map<std::string, std::string> errs_;             // address → why its last fetch failed
  std::map<std::string, std::size_t> items_;            // address → items of the last fetch whose headlines were kept
  std::function<void()> onNews_;
  // Stores one fetch's outcome; true when the feed's headlines changed.
  bool store(const std::string& address, Result<news::FetchedFeed> fetched);
  // The wake signal: room for one. The loop's pause listens on wakeSource_.
  bool wakePending_ = false;
  std::stop_source wakeSource_;
};

}  // namespace tw
