#include "decks/studio_line.h"

#include <exception>

#include "decks/json_fields.h"
#include "platform/json.h"

namespace tw {

void to_json(Json& j, const NewsFeed& f) {
  j = Json::object();
  j["name"] = f.Name;
  j["short"] = f.Short;
  j["url"] = f.URL;
}

void from_json(const Json& j, NewsFeed& f) {
  f = NewsFeed{};
  jsonfield::text(j, "name", f.Name);
  jsonfield::text(j, "short", f.Short);
  jsonfield::text(j, "url", f.URL);
}

void to_json(Json& j, const NewsPart& n) {
  j = Json::object();
  Json feeds = Json::array();
  for (const auto& f : n.Feeds) feeds.push_back(f);
  j["feeds"] = std::move(feeds);
  j["kw"] = n.Kw;
}

void from_json(const Json& j, NewsPart& n) {
  n = NewsPart{};
  jsonfield::records(j, "feeds", n.Feeds);
  jsonfield::text(j, "kw", n.Kw);
}

void to_json(Json& j, const Rule& r) {
  j = Json::object();
  j["by"] = r.By;
  j["n"] = r.N;
  Json conds = Json::array();
  for (const auto& c : r.Conds) conds.push_back(c);
  j["conds"] = std::move(conds);
  j["skip"] = r.Skip;
  j["cat"] = r.Cat;
  j["stable"] = r.Stable;
  j["set"] = r.Set;
  j["ex"] = r.Ex;
}

namespace {

// A condition read field by field, so that a damaged one is refused with the
// same rules as every other record here.
Cond condFrom(const Json& j) {
  Cond c{};
  jsonfield::text(j, "m", c.M);
  jsonfield::text(j, "op", c.Op);
  jsonfield::number(j, "v", c.V);
  return c;
}

}  // namespace

void from_json(const Json& j, Rule& r) {
  r = Rule{};
  jsonfield::text(j, "by", r.By);
  jsonfield::integer(j, "n", r.N);
  if (const Json* conds = jsonfield::find(j, "conds")) {
    if (!conds->is_array()) jsonfield::wrongType("conds", "a list");
    for (const Json& c : *conds) r.Conds.push_back(condFrom(c));
  }
  jsonfield::texts(j, "skip", r.Skip);
  jsonfield::text(j, "cat", r.Cat);
  jsonfield::boolean(j, "stable", r.Stable);
  jsonfield::text(j, "set", r.Set);
  jsonfield::text(j, "ex", r.Ex);
}

void to_json(Json& j, const LinePart& p) {
  j = Json::object();
  j["syms"] = p.Syms;
  j["rule"] = p.Rule ? Json(*p.Rule) : Json(nullptr);
  j["news"] = p.News ? Json(*p.News) : Json(nullptr);
}

void from_json(const Json& j, LinePart& p) {
  p = LinePart{};
  jsonfield::texts(j, "syms", p.Syms);
  if (const Json* r = jsonfield::find(j, "rule")) {
    if (!r->is_object()) jsonfield::wrongType("rule", "an object");
    p.Rule = r->get<Rule>();
  }
  if (const Json* n = jsonfield::find(j, "news")) {
    if (!n->is_object()) jsonfield::wrongType("news", "an object");
    p.News = n->get<NewsPart>();
  }
}

void to_json(Json& j, const StudioLine& l) {
  j = Json::object();
  j["line"] = l.Line;
  j["name"] = l.Name;
  j["mk"] = l.Mk;
  j["syms"] = l.Syms;
  Json parts = Json::array();
  for (const auto& p : l.Parts) parts.push_back(p);
  j["parts"] = std::move(parts);
  Json names = Json::object();
  for (const auto& [sym, name] : l.Names) names[sym] = name;
  j["names"] = std::move(names);
  Json alerts = Json::array();
  for (const auto& a : l.Alerts) alerts.push_back(a);
  j["alerts"] = std::move(alerts);
  j["both"] = l.Both;
}

void from_json(const Json& j, StudioLine& l) {
  l = StudioLine{};
  jsonfield::integer(j, "line", l.Line);
  jsonfield::text(j, "name", l.Name);
  jsonfield::text(j, "mk", l.Mk);
  jsonfield::texts(j, "syms", l.Syms);
  jsonfield::records(j, "parts", l.Parts);
  jsonfield::textMap(j, "names", l.Names);
  jsonfield::records(j, "alerts", l.Alerts);
  jsonfield::boolean(j, "both", l.Both);
}

std::string linesText(const std::vector<StudioLine>& lines) {
  Json arr = Json::array();
  for (const auto& l : lines) arr.push_back(l);
  // Invalid UTF-8 from a page is replaced rather than refused, so a stray
  // byte in a name cannot make the lines unwritable.
  return arr.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::vector<StudioLine>> linesFromJson(const Json& j) {
  if (j.is_null()) return std::vector<StudioLine>{};
  if (!j.is_array()) return fail("the lines are not a list");
  std::vector<StudioLine> out;
  out.reserve(j.size());
  try {
    for (const Json& e : j) out.push_back(e.get<StudioLine>());
  } catch (const std::exception& e) {
    return fail(std::string("a line is malformed: ") + e.what());
  }
  return out;
}

namespace {

std::string tooMany(const char* what, size_t most) {
  return std::string("\"") + what + "\" has more than " + std::to_string(most) + " items";
}

}  // namespace

Result<void> checkLines(const std::vector<StudioLine>& lines, const LineBounds& b) {
  if (lines.size() > b.lines) return fail("more than " + std::to_string(b.lines) + " lines");
  for (const StudioLine& l : lines) {
    if (l.Syms.size() > b.syms) return fail(tooMany("syms", b.syms));
    if (l.Parts.size() > b.parts) return fail(tooMany("parts", b.parts));
    if (l.Names.size() > b.names) return fail(tooMany("names", b.names));
    if (l.Alerts.size() > b.alerts) return fail(tooMany("alerts", b.alerts));
    for (const LinePart& p : l.Parts) {
      if (p.Syms.size() > b.syms) return fail(tooMany("syms", b.syms));
      if (p.News && p.News->Feeds.size() > b.feeds) return fail(tooMany("feeds", b.feeds));
      if (p.Rule && p.Rule->Conds.size() > b.conds) return fail(tooMany("conds", b.conds));
      if (p.Rule && p.Rule->Skip.size() > b.skip) return fail(tooMany("skip", b.skip));
    }
  }
  return {};
}

Result<std::vector<StudioLine>> parseLines(const std::string& text) {
  if (auto beyond = jsonBeyondLimits(text)) return fail("the lines are " + *beyond);
  Json j = parseJson(text);
  if (j.is_discarded()) return fail("the lines are not valid JSON");
  return linesFromJson(j);
}

}  // namespace tw
