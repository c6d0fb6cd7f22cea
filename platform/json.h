#pragma once
// The JSON type of the program: objects keep their keys in insertion order,
// so records reach files and pages with their fields in the declared order.
#include <nlohmann/json.hpp>

namespace tw {
using Json = nlohmann::ordered_json;
}
