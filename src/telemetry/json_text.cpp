/*
 * Wraps a text as a JSON string, copied as is when it is valid UTF-8 and repaired otherwise.
 */
#include "telemetry/json_text.h"

#include <string>

#include "util/text.h"

namespace morvane {

nlohmann::json text_to_json(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  return utf8_lossy(text);
}

nlohmann::json optional_text_to_json(const std::optional<std::string_view>& text) {
  if (!text) return nullptr;
  return text_to_json(*text);
}

}  // namespace morvane
