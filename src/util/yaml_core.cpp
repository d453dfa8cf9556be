/*
 * Types YAML scalars by the core schema and checks mappings for keys given twice. yaml_scalar
 * reads a node's tag: untagged or "?" scalars go through resolve_plain, while standard tags force
 * one form and fail when the text does not fit it. check_unique_keys walks the tree recursively,
 * types each scalar key with yaml_scalar and keeps it in a hashed set, so keys that are equal as
 * typed values clash. yaml_string_key uses the same typing to return a key's text only when it
 * types as a string.
 */
#include "util/yaml_core.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_set>

namespace morvane {
namespace {

bool all_of(std::string_view text, bool (*pred)(char)) {
  // Empty text matches no predicate, so "-" alone or "0o" with nothing after it never count as
  // digits.
  if (text.empty()) return false;
  for (char c : text) {
    if (!pred(c)) return false;
  }
  return true;
}
bool is_dec(char c) { return c >= '0' && c <= '9'; }
bool is_oct(char c) { return c >= '0' && c <= '7'; }
bool is_hex(char c) { return is_dec(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_null_text(std::string_view t) {
  return t.empty() || t == "~" || t == "null" || t == "Null" || t == "NULL";
}

std::optional<bool> bool_text(std::string_view t) {
  if (t == "true" || t == "True" || t == "TRUE") return true;
  if (t == "false" || t == "False" || t == "FALSE") return false;
  return std::nullopt;
}

// [-+]?[0-9]+ | 0o[0-7]+ | 0x[0-9a-fA-F]+
std::optional<YamlScalar> int_text(std::string_view t) {
  int base = 10;
  std::string_view digits = t;
  bool negative = false;
  // Only unsigned forms take a prefix: "-0x10" falls to the decimal branch, fails it and is not an
  // integer.
  if (t.size() > 2 && t[0] == '0' && t[1] == 'o' && all_of(t.substr(2), is_oct)) {
    base = 8;
    digits = t.substr(2);
  } else if (t.size() > 2 && t[0] == '0' && t[1] == 'x' && all_of(t.substr(2), is_hex)) {
    base = 16;
    digits = t.substr(2);
  } else {
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    if (!all_of(digits, is_dec)) return std::nullopt;
  }
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // A negative value may reach 2^63: "-9223372036854775808" gives magnitude == limit and becomes
  // INT64_MIN, while "9223372036854775808" exceeds the positive limit.
  const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                  : uint64_t(std::numeric_limits<int64_t>::max());
  // The digits are already known to be valid and non-empty, so an error here can only be out of
  // range; the whole original text, sign and prefix included, is kept.
  if (ec != std::errc() || magnitude > limit) return YamlScalar{YamlBigInt{std::string(t)}};
  if (negative)
    return YamlScalar{magnitude == limit ? std::numeric_limits<int64_t>::min()
                                         : -static_cast<int64_t>(magnitude)};
  return YamlScalar{static_cast<int64_t>(magnitude)};
}

// [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)? | [-+]?\.(inf|Inf|INF) | \.(nan|NaN|NAN)
std::optional<double> float_text(std::string_view t) {
  if (t == ".nan" || t == ".NaN" || t == ".NAN") return std::numeric_limits<double>::quiet_NaN();
  std::string_view body = t;
  bool negative = false;
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (body == ".inf" || body == ".Inf" || body == ".INF") {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  size_t i = 0;
  size_t int_digits = 0, frac_digits = 0;
  while (i < body.size() && is_dec(body[i])) ++i, ++int_digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_dec(body[i])) ++i, ++frac_digits;
    // Rejects "." alone while "1." and ".5" pass.
    if (int_digits == 0 && frac_digits == 0) return std::nullopt;
  } else if (int_digits == 0) {
    return std::nullopt;
  }
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '-' || body[i] == '+')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && is_dec(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  // strtod needs a terminated string, so t is copied; the sign is parsed again there, and text
  // beyond double range such as "1e400" yields ±HUGE_VAL.
  return std::strtod(std::string(t).c_str(), nullptr);
}

// The order decides overlapping forms: "null" is null before it could be text, and "10" is an
// int64 because int_text runs before float_text.
YamlScalar resolve_plain(const std::string& t) {
  if (is_null_text(t)) return YamlNull{};
  if (auto b = bool_text(t)) return *b;
  if (auto i = int_text(t)) return *i;
  if (auto f = float_text(t)) return *f;
  return t;
}

// Equal scalars hash alike: std::hash<double> gives 0.0 and -0.0 one value.
struct ScalarHash {
  size_t operator()(const YamlScalar& value) const {
    // Mixing in the alternative index keeps values of different alternatives, which the variant
    // never calls equal, from sharing a hash by accident.
    const size_t kind = value.index();
    return std::visit(
        [kind](const auto& v) -> size_t {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, YamlNull>) {
            return kind;
          } else if constexpr (std::is_same_v<T, YamlBigInt>) {
            return std::hash<std::string>()(v.text) ^ kind;
          } else {
            return std::hash<T>()(v) ^ kind;
          }
        },
        value);
  }
};

Result<void> check_keys(const YAML::Node& node, int depth) {
  // Bounds the recursion on deeply nested input.
  if (depth > 256) return fail("nesting too deep");
  if (node.IsSequence()) {
    for (const auto& item : node) {
      if (auto ok = check_keys(item, depth + 1); !ok) return ok;
    }
  } else if (node.IsMap()) {
    // Hashed, so that a mapping of many keys costs no more than reading them.
    std::unordered_set<YamlScalar, ScalarHash> seen;
    // Keys and values are checked before the key itself, so a duplicate inside a nested mapping is
    // reported first.
    for (const auto& entry : node) {
      if (auto ok = check_keys(entry.first, depth + 1); !ok) return ok;
      if (auto ok = check_keys(entry.second, depth + 1); !ok) return ok;
      // Collection keys are never compared.
      if (!entry.first.IsScalar() && !entry.first.IsNull()) continue;
      auto key = yaml_scalar(entry.first);
      // A key whose tag yaml_scalar cannot apply is kept as its tag and text joined by a space, so
      // two such keys alike still clash.
      YamlScalar typed = key ? *key : YamlScalar{entry.first.Tag() + " " + entry.first.Scalar()};
      // A NaN equals nothing, not even another NaN key.
      if (auto* real = std::get_if<double>(&typed); real && std::isnan(*real)) continue;
      // insert reports false for an equal key already held: "0x10" and "16" both type to int64 16.
      if (!seen.insert(std::move(typed)).second) {
        return fail("duplicate key " + entry.first.Scalar());
      }
    }
  }
  return {};
}

}  // namespace

Result<YamlScalar> yaml_scalar(const YAML::Node& node) {
  const std::string& tag = node.Tag();
  if (node.IsNull()) {
    // An empty node is null when untagged, non-specific or !!null, and the empty string under
    // !!str.
    if (tag.empty() || tag == "?" || tag == "!" || tag == std::string(kYamlTagPrefix) + "null") {
      return YamlScalar{YamlNull{}};
    }
    if (tag == std::string(kYamlTagPrefix) + "str") return YamlScalar{std::string()};
    return fail("unsupported tag " + tag);
  }
  if (!node.IsScalar()) return fail("not a scalar");
  const std::string& text = node.Scalar();
  // "!" is returned as text unresolved, so only untagged or "?" scalars are typed by their form.
  if (tag == "?" || tag.empty()) return resolve_plain(text);
  if (tag == "!") return YamlScalar{text};
  // rfind at position 0 tests that the tag starts with the prefix.
  if (tag.rfind(kYamlTagPrefix, 0) != 0) return fail("unsupported tag " + tag);
  const std::string_view kind = std::string_view(tag).substr(kYamlTagPrefix.size());
  if (kind == "str") return YamlScalar{text};
  // Text that does not fit its tag, such as !!bool yes, falls through to the failure below.
  if (kind == "null" && is_null_text(text)) return YamlScalar{YamlNull{}};
  if (kind == "bool") {
    if (auto b = bool_text(text)) return YamlScalar{*b};
  }
  if (kind == "int") {
    if (auto i = int_text(text)) return *i;
  }
  if (kind == "float") {
    if (auto f = float_text(text)) return YamlScalar{*f};
    // !!float also takes integer text that fits int64, so "!!float 7" is 7.0, but an integer
    // beyond 64 bits fails.
    if (auto i = int_text(text); i && std::holds_alternative<int64_t>(*i)) {
      return YamlScalar{static_cast<double>(std::get<int64_t>(*i))};
    }
  }
  return fail("the value does not fit its tag " + tag);
}

Result<void> check_unique_keys(const YAML::Node& node) { return check_keys(node, 0); }

std::optional<std::string> yaml_string_key(const YAML::Node& key) {
  auto typed = yaml_scalar(key);
  // A key that types as anything else, such as 8080 or true, or whose tag fails, gives nothing.
  if (!typed || !std::holds_alternative<std::string>(*typed)) return std::nullopt;
  return std::get<std::string>(*typed);
}

}  // namespace morvane
