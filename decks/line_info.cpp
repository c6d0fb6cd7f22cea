#include "decks/line_info.h"

#include "decks/json_fields.h"

namespace tw {

void to_json(Json& j, const LineInfo& l) {
  j = Json::object();
  j["name"] = l.Name;
  j["kind"] = l.Kind;
  j["sub"] = l.Sub;
  j["keys"] = l.Keys;
  j["owned"] = l.Owned;
  j["src"] = l.Src;
  j["bar"] = l.Bar;
  j["sty"] = l.Sty;
  if (!l.Pins.empty()) j["pins"] = l.Pins;
}

void from_json(const Json& j, LineInfo& l) {
  l = LineInfo{};
  jsonfield::text(j, "name", l.Name);
  jsonfield::text(j, "kind", l.Kind);
  jsonfield::text(j, "sub", l.Sub);
  jsonfield::texts(j, "keys", l.Keys);
  jsonfield::boolean(j, "owned", l.Owned);
  jsonfield::integer(j, "src", l.Src);
  jsonfield::integer(j, "bar", l.Bar);
  jsonfield::integer(j, "sty", l.Sty);
  jsonfield::texts(j, "pins", l.Pins);
}

Json layoutJson(const std::vector<LineInfo>& layout) {
  Json arr = Json::array();
  for (const auto& l : layout) arr.push_back(l);
  return arr;
}

std::string layoutText(const std::vector<LineInfo>& layout) { return layoutJson(layout).dump(); }

}  // namespace tw
