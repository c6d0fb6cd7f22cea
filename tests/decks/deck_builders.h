#pragma once
// Short ways to write the decks and market rows the deck tests feed in.
#include <string>
#include <vector>

#include "decks/layout.h"

namespace tw::test {

inline StudioLine deck(int64_t slot, std::string mk, std::string name, std::vector<std::string> syms = {}) {
  StudioLine l;
  l.Line = slot;
  l.Mk = std::move(mk);
  l.Name = std::move(name);
  l.Syms = std::move(syms);
  return l;
}

inline StudioLine crypto(int64_t slot, std::vector<std::string> syms, bool both = false) {
  StudioLine l = deck(slot, "CR", "Deck " + std::to_string(slot), std::move(syms));
  l.Both = both;
  return l;
}

inline AlertRule alertOn(std::string who) {
  AlertRule a;
  a.Who = std::move(who);
  a.C = "up";
  a.V = 1;
  return a;
}

inline Rule rule(std::string by, int64_t n, std::string ex = "Coinbase", std::string set = "USD") {
  Rule r;
  r.By = std::move(by);
  r.N = n;
  r.Cat = "All";
  r.Ex = std::move(ex);
  r.Set = std::move(set);
  return r;
}

inline LinePart rulePart(Rule r) {
  LinePart p;
  p.Rule = std::move(r);
  return p;
}

inline LinePart symsPart(std::vector<std::string> syms) {
  LinePart p;
  p.Syms = std::move(syms);
  return p;
}

inline LinePart newsPart(std::vector<std::string> feedNames, std::string kw = "") {
  LinePart p;
  NewsPart n;
  for (auto& f : feedNames) n.Feeds.push_back(NewsFeed{f, f.substr(0, 3), "https://news.test/" + f});
  n.Kw = std::move(kw);
  p.News = std::move(n);
  return p;
}

inline MarketRow row(std::string sym, double amt, double chg, std::string ex = "Coinbase", std::string set = "USD") {
  MarketRow r;
  r.S = sym;
  r.Nm = sym;
  r.Px = 1;
  r.Amt = amt;
  r.Chg = chg;
  r.Ex = std::move(ex);
  r.Set = std::move(set);
  return r;
}

inline std::vector<std::string> sampleKeys() {
  return {"c:BTC", "c:ETH", "c:SOL", "c:XRP", "c:BNB", "c:DOGE", "c:ADA", "c:LINK", "c:AVAX", "c:DOT"};
}

}  // namespace tw::test
