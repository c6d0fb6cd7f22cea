#pragma once
// Reading records from JSON the way the decks' files and the studio's calls
// need: an absent key or a null keeps the field's zero value; a value of the
// wrong type is an error (thrown as std::invalid_argument and turned into an
// error value by the caller), so a damaged record is refused as a whole.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json.h"

namespace tw::jsonfield {

inline const Json* find(const Json& j, const char* key) {
  if (j.is_null()) return nullptr;
  if (!j.is_object()) throw std::invalid_argument(std::string("not an object where ") + key + " was expected");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) return nullptr;
  return &*it;
}

[[noreturn]] inline void wrongType(const char* key, const char* want) {
  throw std::invalid_argument(std::string("\"") + key + "\" is not " + want);
}

inline void text(const Json& j, const char* key, std::string& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_string()) wrongType(key, "a text");
    out = v->get<std::string>();
  }
}

inline void boolean(const Json& j, const char* key, bool& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_boolean()) wrongType(key, "a boolean");
    out = v->get<bool>();
  }
}

inline void number(const Json& j, const char* key, double& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_number()) wrongType(key, "a number");
    out = v->get<double>();
  }
}

// A whole number; a float without a fraction (2.0) counts as one.
inline void integer(const Json& j, const char* key, int64_t& out) {
  if (const Json* v = find(j, key)) {
    // An unsigned number above the signed range would wrap to a negative one.
    if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      wrongType(key, "a whole number");
    if (v->is_number_integer()) {
      out = v->get<int64_t>();
      return;
    }
    if (v->is_number_float()) {
      double d = v->get<double>();
      if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
        out = static_cast<int64_t>(d);
        return;
      }
    }
    wrongType(key, "a whole number");
  }
}

inline void texts(const Json& j, const char* key, std::vector<std::string>& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_array()) wrongType(key, "a list");
    out.clear();
    out.reserve(v->size());
    for (const Json& e : *v) {
      if (!e.is_string()) wrongType(key, "a list of texts");
      out.push_back(e.get<std::string>());
    }
  }
}

inline void textMap(const Json& j, const char* key, std::map<std::string, std::string>& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_object()) wrongType(key, "an object");
    out.clear();
    for (auto it = v->begin(); it != v->end(); ++it) {
      if (!it.value().is_string()) wrongType(key, "an object of texts");
      out[it.key()] = it.value().get<std::string>();
    }
  }
}

// A list of records; each element goes through the record's from_json.
template <typename T>
void records(const Json& j, const char* key, std::vector<T>& out) {
  if (const Json* v = find(j, key)) {
    if (!v->is_array()) wrongType(key, "a list");
    out.clear();
    out.reserve(v->size());
    for (const Json& e : *v) {
      T rec{};
      from_json(e, rec);
      out.push_back(std::move(rec));
    }
  }
}

}  // namespace tw::jsonfield
