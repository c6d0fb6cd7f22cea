#pragma once
// The bound operations the pages call: name (and its 32-bit FNV-1a id) →
// handler taking the JSON array of arguments and returning a JSON result or
// an error text. Both bridge transports (web view, harness) dispatch here.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include "platform/json.h"
#include <shared_mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace tw {


using Handler = std::function<Result<Json>(const Json& args)>;

constexpr uint32_t fnv1a(std::string_view s) {
  uint32_t h = 2166136261u;
  for (char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

class Registry {
 public:
  // Binds name to a handler; a second bind of the same name replaces it.
  // Throws std::logic_error for a name whose id another name already has.
  void bind(const std::string& name, Handler handler);

  // Binds a typed function: each JSON argument is converted to the
  // parameter's type, and the return value (a value, void or a Result) to JSON.
  template <typename R, typename... A>
  void bind(const std::string& name, std::function<R(A...)> fn);
  template <typename F>
  void bindFn(const std::string& name, F&& f) {
    bind(name, std::function(std::forward<F>(f)));
  }
  // bindFn for an operation that waits on the network or on the user (a
  // dialog): the shells run such calls apart from the others (CallLanes).
  template <typename F>
  void bindWaiting(const std::string& name, F&& f) {
    bindFn(name, std::forward<F>(f));
    markWaiting(name);
  }
  void markWaiting(const std::string& name);
  bool waits(const std::string& name) const;

  Result<Json> call(const std::string& name, const Json& args) const;
  Result<Json> call(uint32_t id, const Json& args) const;
  bool has(const std::string& name) const;
  std::vector<std::string> names() const;
  std::optional<std::string> nameOf(uint32_t id) const;

 private:
  Result<Json> run(uint32_t id, const std::string* calledAs, const Json& args) const;

  struct Entry {
    std::string name;
    Handler handler;
  };
  mutable std::shared_mutex m_;
  std::map<std::string, uint32_t> ids_;
  std::map<uint32_t, Entry> byId_;
  std::set<std::string> waiting_;
};

namespace detail {

// A whole number that V holds exactly, or nullopt. Pages send numbers as
// JavaScript does, so a float with no fraction is a whole number too; one
// out of V's range (1e20 for a 64-bit integer) is not, rather than a
// conversion the language leaves undefined.
template <typename V>
std::optional<V> wholeNumber(const Json& a) {
  using L = std::numeric_limits<V>;
  if (a.is_number_unsigned()) {
    auto u = a.get<uint64_t>();
    if (u > static_cast<uint64_t>(L::max())) return std::nullopt;
    return static_cast<V>(u);
  }
  if (a.is_number_integer()) {
    auto i = a.get<int64_t>();
    if constexpr (std::is_unsigned_v<V>) {
      if (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(L::max())) return std::nullopt;
    } else {
      if (i < static_cast<int64_t>(L::min()) || i > static_cast<int64_t>(L::max())) return std::nullopt;
    }
    return static_cast<V>(i);
  }
  if (a.is_number_float()) {
    double d = a.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    // The bounds as doubles are exact powers of two (or nearly, for narrow
    // types): V's minimum itself and everything below max() + 1.
    if (d < static_cast<double>(L::min()) || d >= static_cast<double>(L::max()) + 1.0) return std::nullopt;
    return static_cast<V>(d);
  }
  return std::nullopt;
}

template <typename T>
Result<T> argAt(const std::string& op, const Json& args, size_t i) {
  using V = std::decay_t<T>;
  if (i >= args.size()) return fail(op + ": missing argument " + std::to_string(i + 1));
  try {
    const Json& a = args[i];
    if constexpr (std::is_same_v<V, bool>) {
      if (!a.is_boolean()) throw std::invalid_argument("boolean");
    } else if constexpr (std::is_integral_v<V>) {
      auto whole = wholeNumber<V>(a);
      if (!whole) throw std::invalid_argument("integer");
      return *whole;
    } else if constexpr (std::is_floating_point_v<V>) {
      if (!a.is_number()) throw std::invalid_argument("number");
    } else if constexpr (std::is_same_v<V, std::string>) {
      if (!a.is_string()) throw std::invalid_argument("text");
    }
    return a.get<V>();
  } catch (const std::exception& e) {
    return fail(op + ": argument " + std::to_string(i + 1) + " has the wrong type");
  }
}

template <typename T>
struct IsResult : std::false_type {};
template <typename T>
struct IsResult<Result<T>> : std::true_type {};

}  // namespace detail

template <typename R, typename... A>
void Registry::bind(const std::string& name, std::function<R(A...)> fn) {
  bind(name, Handler([name, fn = std::move(fn)](const Json& args) -> Result<Json> {
         if (!args.is_array()) return fail(name + ": arguments must be a list");
         return [&]<size_t... I>(std::index_sequence<I...>) -> Result<Json> {
           std::tuple<Result<std::decay_t<A>>...> parsed{detail::argAt<A>(name, args, I)...};
           std::string err;
           ((err.empty() && !std::get<I>(parsed).ok() ? (void)(err = std::get<I>(parsed).error()) : (void)0), ...);
           if (!err.empty()) return fail(err);
           if constexpr (std::is_void_v<R>) {
             fn(std::move(std::get<I>(parsed).value())...);
             return Json(nullptr);
           } else if constexpr (detail::IsResult<R>::value) {
             auto r = fn(std::move(std::get<I>(parsed).value())...);
             if (!r.ok()) return fail(r.error());
             if constexpr (std::is_same_v<R, Result<void>>)
               return Json(nullptr);
             else
               return Json(std::move(r.value()));
           } else {
             return Json(fn(std::move(std::get<I>(parsed).value())...));
           }
         }(std::index_sequence_for<A...>{});
       }));
}

}  // namespace tw
