#pragma once
// The published decks: one StudioLine per slot of the two bars, as the studio
// sends them and as "lines.json" keeps them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decks/alert_rule.h"
#include "market/market_row.h"
#include "market/stock_sym.h"
#include "platform/json.h"
#include "platform/result.h"

namespace tw {

// A news source.
struct NewsFeed {
  std::string Name;
  std::string Short;  // short source label
  std::string URL;    // feed address; "" when the source has no address of its own

  bool operator==(const NewsFeed&) const = default;
};
void to_json(Json& j, const NewsFeed& f);
void from_json(const Json& j, NewsFeed& f);

// The news part of a deck component: its sources and keywords.
struct NewsPart {
  std::vector<NewsFeed> Feeds;
  std::string Kw;  // comma-separated keywords; "" = every headline

  bool operator==(const NewsPart&) const = default;
};
void to_json(Json& j, const NewsPart& n);
void from_json(const Json& j, NewsPart& n);

// A market-list rule: ranks the rows of one market (exchange Ex, quote
// currency Set) and keeps the top N that meet every condition.
struct Rule {
  std::string By;                 // "amt", "chg" or "los"
  int64_t N = 0;                  // how many to keep; -1 keeps all
  std::vector<Cond> Conds;        // all must hold
  std::vector<std::string> Skip;  // base symbols to leave out
  std::string Cat;                // market category; "All" for any
  bool Stable = false;            // keep stablecoins
  std::string Set;                // quote currency
  std::string Ex;                 // exchange display name

  bool operator==(const Rule&) const = default;
};
void to_json(Json& j, const Rule& r);
void from_json(const Json& j, Rule& r);

// One component of a deck: fixed symbols, a rule, or news sources.
struct LinePart {
  std::vector<std::string> Syms;
  std::optional<::tw::Rule> Rule;
  std::optional<NewsPart> News;

  bool operator==(const LinePart&) const = default;
};
void to_json(Json& j, const LinePart& p);
void from_json(const Json& j, LinePart& p);

// One slot as published.
struct StudioLine {
  int64_t Line = 0;                          // slot 1–6: 1–3 first bar, 4–6 second bar
  std::string Name;                          // deck name, the line's label
  std::string Mk;                            // "CR", "EQ", "NW"; "" for an empty slot
  std::vector<std::string> Syms;             // BTC@Coinbase/USD, 005930@KRX, ...
  std::vector<LinePart> Parts;               // components in deck order
  std::map<std::string, std::string> Names;  // display name per stock symbol
  std::vector<AlertRule> Alerts;
  bool Both = false;                         // show a coin once per exchange

  bool operator==(const StudioLine&) const = default;
};
void to_json(Json& j, const StudioLine& l);
void from_json(const Json& j, StudioLine& l);

// The compact JSON text of a list of lines: what "lines.json" holds and what
// publishing compares.
std::string linesText(const std::vector<StudioLine>& lines);
// Reads a list of lines from JSON text; an error for anything that is not a
// list of line records.
Result<std::vector<StudioLine>> parseLines(const std::string& text);
Result<std::vector<StudioLine>> linesFromJson(const Json& j);

// The most a publish may hold. The studio sends six slots; the list bounds
// are far above what a deck of the studio makes (a package brings at most
// 40 components of 500 symbols), and keep one hostile call from making the
// layout, the streams and the pollers work on millions of entries.
struct LineBounds {
  size_t lines = 6;         // slots 1–6
  size_t syms = 50'000;     // symbols of a line, or of one component
  size_t parts = 1'000;     // components of a line
  size_t names = 50'000;    // stock names of a line
  size_t alerts = 1'000;    // alert rules of a line
  size_t feeds = 1'000;     // news sources of one component
  size_t conds = 100;       // conditions of one rule
  size_t skip = 50'000;     // symbols a rule leaves out
};
inline constexpr LineBounds kLineBounds{};

// An error naming the first list of lines beyond the bounds.
Result<void> checkLines(const std::vector<StudioLine>& lines, const LineBounds& bounds = kLineBounds);

}  // namespace tw
