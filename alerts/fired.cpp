#include "alerts/fired.h"

#include <stdexcept>

#include "decks/json_fields.h"
#include "platform/json.h"

namespace tw {

void to_json(Json& j, const Fired& f) {
  j = Json::object();
  j["time"] = f.Time;
  j["key"] = f.Key;
  j["line"] = f.Line;
  j["mk"] = f.Mk;
  j["ccy"] = f.Ccy;
  j["deck"] = f.Deck;
  j["sym"] = f.Sym;
  j["price"] = f.Price;
  j["chg"] = f.Chg;
  j["cond"] = f.Cond;
  j["value"] = f.Value;
  j["grade"] = f.Grade;
  j["text"] = f.Text;
  j["ch"] = f.Ch;
  j["sent"] = f.Sent;
  j["act"] = f.Act;
  j["quiet"] = f.Quiet;
}

void from_json(const Json& j, Fired& f) {
  if (!j.is_object()) throw std::invalid_argument("an alert record is an object");
  f = Fired{};
  jsonfield::text(j, "time", f.Time);
  jsonfield::text(j, "key", f.Key);
  jsonfield::integer(j, "line", f.Line);
  jsonfield::text(j, "mk", f.Mk);
  jsonfield::text(j, "ccy", f.Ccy);
  jsonfield::text(j, "deck", f.Deck);
  jsonfield::text(j, "sym", f.Sym);
  jsonfield::number(j, "price", f.Price);
  jsonfield::number(j, "chg", f.Chg);
  jsonfield::text(j, "cond", f.Cond);
  jsonfield::number(j, "value", f.Value);
  jsonfield::integer(j, "grade", f.Grade);
  jsonfield::text(j, "text", f.Text);
  jsonfield::text(j, "ch", f.Ch);
  jsonfield::text(j, "sent", f.Sent);
  jsonfield::text(j, "act", f.Act);
  jsonfield::boolean(j, "quiet", f.Quiet);
}

std::optional<Fired> parseFired(std::string_view line) {
  Json j = parseJson(line);
  if (j.is_discarded()) return std::nullopt;
  try {
    return j.get<Fired>();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace tw
