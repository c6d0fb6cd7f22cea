#include "decks/alert_rule.h"

#include "decks/json_fields.h"

namespace tw {

void to_json(Json& j, const AlertRule& a) {
  j = Json::object();
  j["who"] = a.Who;
  j["c"] = a.C;
  j["v"] = a.V;
  j["grade"] = a.Grade;
  j["freq"] = a.Freq;
  j["ch"] = a.Ch;
  j["exp"] = a.Exp;
  j["until"] = a.Until;
  j["made"] = a.Made;
  j["id"] = a.ID;
  j["off"] = a.Off;
}

void from_json(const Json& j, AlertRule& a) {
  a = AlertRule{};
  jsonfield::text(j, "who", a.Who);
  jsonfield::text(j, "c", a.C);
  jsonfield::number(j, "v", a.V);
  jsonfield::integer(j, "grade", a.Grade);
  jsonfield::text(j, "freq", a.Freq);
  jsonfield::text(j, "ch", a.Ch);
  jsonfield::text(j, "exp", a.Exp);
  jsonfield::text(j, "until", a.Until);
  jsonfield::integer(j, "made", a.Made);
  jsonfield::text(j, "id", a.ID);
  jsonfield::boolean(j, "off", a.Off);
}

}  // namespace tw
