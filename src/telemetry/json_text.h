#pragma once
// JSON string values from the launcher's texts.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

// A JSON string holding the text. Bytes that are not UTF-8 (a child's output, a system
// error) become U+FFFD, so that writing the value out can never fail.
nlohmann::json text_to_json(std::string_view text);
// JSON null for none, else text_to_json of the text (the empty text stays a string).
nlohmann::json optional_text_to_json(const std::optional<std::string_view>& text);

}  // namespace morvane
