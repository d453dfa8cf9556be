#include "util/strict_json.h"

#include <set>
#include <vector>

namespace morvane {

Result<json> parse_strict_json(std::string_view text) {
  // nlohmann skips a byte-order mark silently; the launcher's readers refuse one.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return fail("byte-order mark before the value");

  std::vector<std::set<std::string>> open_objects;
  int depth = 0;
  std::string problem;
  auto check = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        open_objects.emplace_back();
        [[fallthrough]];
      case json::parse_event_t::array_start:
        if (++depth > kMaxJsonDepth && problem.empty()) problem = "nesting too deep";
        break;
      case json::parse_event_t::object_end:
        open_objects.pop_back();
        [[fallthrough]];
      case json::parse_event_t::array_end:
        --depth;
        break;
      case json::parse_event_t::key:
        if (!open_objects.back().insert(parsed.get<std::string>()).second && problem.empty()) {
          problem = "duplicate member " + parsed.get<std::string>();
        }
        break;
      case json::parse_event_t::value:
        break;
    }
    return true;
  };
  json value;
  try {
    value = json::parse(text.begin(), text.end(), check, /*allow_exceptions=*/true,
                        /*ignore_comments=*/false);
  } catch (const json::parse_error& error) {
    return fail(error.what());
  }
  if (!problem.empty()) return fail(problem);
  return value;
}

Result<std::map<std::string, const json*>> record_members(
    const json& value, std::initializer_list<std::string_view> fields) {
  std::map<std::string, const json*> members;
  if (value.is_object()) {
    for (std::string_view field : fields) {
      if (auto it = value.find(std::string(field)); it != value.end()) {
        members.emplace(std::string(field), &*it);
      }
    }
    return members;
  }
  if (value.is_array()) {
    if (value.size() != fields.size()) {
      return fail("invalid length " + std::to_string(value.size()) + ", expected " +
                  std::to_string(fields.size()) + " elements");
    }
    size_t index = 0;
    for (std::string_view field : fields) members.emplace(std::string(field), &value[index++]);
    return members;
  }
  return fail("invalid type: " + std::string(value.type_name()) + ", expected a record");
}

}  // namespace morvane
