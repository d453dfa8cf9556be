#pragma once
// The JSON reader's own descriptions of a value that does not fit what was expected,
// worded the way common JSON deserializers word them:
//   invalid type: string "true", expected a boolean
//   invalid value: integer `-1`, expected u64

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

// How a value is named in such a text: null, boolean `true`, integer `5`,
// floating point `1.5`, string "x", sequence, map.
std::string describe_json_value(const nlohmann::json& value);

// "invalid type: {value}, expected {expected}".
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// "invalid value: {value}, expected {expected}".
std::string invalid_value(const nlohmann::json& value, std::string_view expected);

}  // namespace morvane
