#pragma once
// Strict JSON reading for mvctl's envelope and the launcher's own files: exactly one
// value with only blanks, tabs, line feeds and carriage returns around it, no byte-order
// mark, no member given twice, valid UTF-8 in strings, nesting at most 128 levels.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

using nlohmann::json;

constexpr int kMaxJsonDepth = 128;

// The value, or a short description of why the text is not acceptable.
Result<json> parse_strict_json(std::string_view text);

// A record as a map from member name to value: an object by member name (other members
// skipped), or an array in field order with exactly one element per field. Missing
// members are simply absent from the map; required ones are the caller's to check.
Result<std::map<std::string, const json*>> record_members(
    const json& value, std::initializer_list<std::string_view> fields);

}  // namespace morvane
