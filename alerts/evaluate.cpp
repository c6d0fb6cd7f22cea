// One evaluation pass and the decision whether an evaluation fires.
#include <unordered_map>

#include "alerts/alert_conds.h"
#include "alerts/alert_key.h"
#include "alerts/alert_timing.h"
#include "alerts/alerter.h"
#include "alerts/past_conds.h"

namespace tw {

namespace {

// The bar line that shows a deck slot: the last owned line of that slot.
// Returns its 1-based position, 0 when the deck is not on the bar.
size_t barLineOf(const std::vector<LineInfo>& layout, int64_t slot) {
  size_t pos = 0;
  for (size_t i = 0; i < layout.size(); ++i)
    if (layout[i].Owned && layout[i].Src == slot) pos = i + 1;
  return pos;
}

bool anySymbol(const AlertRule& rule) { return rule.Who.empty() || rule.Who == "*"; }

}  // namespace

void Alerter::checkAlerts(WallTime now) {
  if (!host_.decks) return;
  const AlertDecks decks = host_.decks();
  if (!decks.lines) return;
  // Each key's quote once per pass, however many rules and lines watch it.
  std::unordered_map<std::string_view, Quote> quotes;
  auto quoteOfKey = [&](const std::string& key) -> const Quote* {
    auto it = quotes.find(key);
    if (it == quotes.end()) it = quotes.emplace(key, host_.quote ? host_.quote(key) : Quote{}).first;
    return &it->second;
  };
  // The keys of one bar line a rule may watch, with their symbols; each
  // quote is fetched when a rule first needs it.
  struct Target {
    const std::string* key;
    std::string_view sym;
    size_t symHash;  // most rules name one symbol: compare hashes before texts
    const Quote* quote = nullptr;
  };
  std::vector<Target> targets;
  const std::hash<std::string_view> hash;

  for (const StudioLine& line : *decks.lines) {
    if (line.Alerts.empty()) continue;
    const size_t barPos = barLineOf(decks.layout, line.Line);
    if (barPos == 0) continue;  // not on the bar: its alerts are silent
    targets.clear();
    for (const std::string& key : decks.layout[barPos - 1].Keys)
      if (key.empty() || key.front() != 'n') {  // headlines are never watched
        std::string_view sym = symOfKey(key);
        targets.push_back(Target{&key, sym, hash(sym)});
      }

    for (const AlertRule& rule : line.Alerts) {
      if (rule.Off || expired(rule, now)) continue;
      const std::string keyPrefix = alertKey(line.Line, rule, "");
      // The edge is the quote key's (its market's price); the frequency gate
      // and the once-flag are the alert key's, shared by the markets of a
      // symbol on the line.
      auto evaluate = [&](std::string_view sym, std::string_view quoteKey, const Quote& q) {
        AlertTest t = !needsPastPrices(rule.C) ? alertTest(rule.C, rule.V, q)
                      : host_.past ? pastTest(rule.C, rule.V, q, host_.past(std::string(quoteKey)), std::chrono::duration_cast<Millis>(now.time_since_epoch()).count())
                                   : AlertTest{};
        if (!t.applicable) return;  // leaves the state as it was
        std::string key = keyPrefix;
        key += sym;
        std::string edgeKey = keyPrefix;
        edgeKey += quoteKey;
        consider(key, edgeKey, static_cast<int64_t>(barPos), sym, t.hit, now, line, rule, q);
      };

      const bool any = anySymbol(rule);
      const std::string_view who = rule.Who;
      const size_t whoHash = any ? 0 : hash(who);
      bool targeted = false;
      for (Target& t : targets) {
        if (!any && (t.symHash != whoHash || who != t.sym)) continue;
        targeted = true;
        if (!t.quote) t.quote = quoteOfKey(*t.key);
        evaluate(t.sym, *t.key, *t.quote);
      }
      // A symbol that is not on its line is still watched by its bare name.
      if (!targeted && !any) evaluate(rule.Who, rule.Who, host_.quoteOf ? host_.quoteOf(rule.Who) : Quote{});
    }
  }
}

void Alerter::consider(const std::string& key, const std::string& edgeKey, int64_t barPos, std::string_view sym,
                       bool hit, WallTime now, const StudioLine& line, const AlertRule& rule, const Quote& q) {
  const bool holding = clock_->mono() - started <= kAlertHold;
  {
    std::lock_guard lock(mu);
    EdgeState& e = edges[edgeKey];
    // The rising edge between two applicable evaluations, after the hold.
    const bool edge = e.seen && hit && !e.was && !holding;
    e.was = hit;
    e.seen = true;
    if (!edge) return;
    AlertState& s = state[key];
    const bool onlyOnce = rule.Freq == kOnlyOnce;
    if (onlyOnce && once.count(key)) return;
    if (auto period = freqPeriod(rule.Freq); period && s.last != WallTime{} && now - s.last < *period) return;
    s.last = now;
    if (onlyOnce) {
      once.insert(key);
      writeOnceLocked();  // a failed write still keeps the key for this run
    }
  }
  fire(barPos, std::string(sym), now, line, rule, q);
}

}  // namespace tw
