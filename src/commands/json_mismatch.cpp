/*
 * Turns a JSON value into the short phrase used in argument error texts and wraps that phrase in
 * the invalid-type and invalid-value sentences. Scalars carry their value and containers only
 * their kind. Strings are first shortened by excerpt, then escaped and quoted. Integers keep the
 * signed or unsigned form they hold, and floats are printed through plain_decimal.
 */
#include "commands/json_mismatch.h"

#include <fmt/format.h>

#include "util/number_text.h"
#include "util/text.h"

namespace morvane {
namespace {

// A string as a debugging view shows it: quoted, with quotes, backslashes and control
// characters escaped; other characters as they are. A long one is quoted in part.
std::string quoted(const std::string& whole) {
  // Shortening comes before escaping, so the escapes are added on top of the shortened text.
  const std::string text = excerpt(whole);
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string describe_json_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_unsigned:
      // Each integer is read back in its own width, so unsigned values above the int64 range print
      // exactly.
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", plain_decimal(value.get<double>()));
    case nlohmann::json::value_t::string:
      return "string " + quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
    // Discarded breaks out to the final return, which names it unit value.
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "unit value";
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe_json_value(value), expected);
}

std::string invalid_value(const nlohmann::json& value, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", describe_json_value(value), expected);
}

}  // namespace morvane
