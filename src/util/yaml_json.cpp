#include "util/yaml_json.h"

#include <charconv>
#include <cmath>
#include <string>
#include <variant>

#include "util/yaml_core.h"

namespace morvane {
namespace {

// Deeper documents are refused rather than risk the stack on the page's thread.
constexpr int kMaxDepth = 128;

bool is_core_tag(const std::string& tag, std::string_view kind) {
  return tag.size() == kYamlTagPrefix.size() + kind.size() && tag.starts_with(kYamlTagPrefix) &&
         tag.ends_with(kind);
}

// The tag a node was given in the text, "" when it has none of its own: no tag, the
// non-specific ones and the core tag of its own kind.
std::string own_tag(const YAML::Node& node) {
  const std::string& tag = node.Tag();
  if (tag.empty() || tag == "?" || tag == "!") return "";
  if (node.IsMap() && is_core_tag(tag, "map")) return "";
  if (node.IsSequence() && is_core_tag(tag, "seq")) return "";
  if ((node.IsScalar() || node.IsNull()) &&
      (is_core_tag(tag, "str") || is_core_tag(tag, "int") || is_core_tag(tag, "float") ||
       is_core_tag(tag, "bool") || is_core_tag(tag, "null"))) {
    return "";
  }
  return tag;
}

// The tag's name as the member name: its written form without the leading "!" ("!!x" as
// "!x", a local "!x" as "x", a verbatim tag as it is).
std::string tag_name(const std::string& tag) {
  if (tag.starts_with(kYamlTagPrefix)) return "!" + tag.substr(kYamlTagPrefix.size());
  if (tag.starts_with("!")) return tag.substr(1);
  return tag;
}

// An integer beyond 64 bits: unsigned when it fits, else the nearest double.
nlohmann::json big_integer(const std::string& text) {
  std::string_view digits(text);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::uint64_t value = 0;
  int base = 10;
  if (digits.starts_with("0x")) {
    base = 16;
    digits.remove_prefix(2);
  } else if (digits.starts_with("0o")) {
    base = 8;
    digits.remove_prefix(2);
  }
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (ec == std::errc() && end == digits.data() + digits.size()) return value;
  double approx = 0;
  const bool negative = digits.starts_with('-');
  if (negative) digits.remove_prefix(1);
  for (char c : digits) {
    const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    approx = approx * base + digit;
  }
  return negative ? -approx : approx;
}

Result<nlohmann::json> scalar_to_json(const YAML::Node& node) {
  auto typed = yaml_scalar(node);
  if (!typed) return fail(typed.error());
  return std::visit(
      [](const auto& value) -> nlohmann::json {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, YamlNull>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, YamlBigInt>) {
          return big_integer(value.text);
        } else if constexpr (std::is_same_v<T, double>) {
          if (!std::isfinite(value)) return nullptr;
          return value;
        } else {
          return value;
        }
      },
      *typed);
}

Result<std::string> key_name(const YAML::Node& key) {
  if (!key.IsScalar() || !own_tag(key).empty()) return fail("unsupported mapping key");
  auto typed = yaml_scalar(key);
  if (!typed) return fail(typed.error());
  if (auto* text = std::get_if<std::string>(&*typed)) return *text;
  if (auto* flag = std::get_if<bool>(&*typed)) return std::string(*flag ? "true" : "false");
  if (auto* number = std::get_if<int64_t>(&*typed)) return std::to_string(*number);
  if (auto* big = std::get_if<YamlBigInt>(&*typed)) return big_integer(big->text).dump();
  if (auto* real = std::get_if<double>(&*typed); real && std::isfinite(*real)) {
    return nlohmann::json(*real).dump();
  }
  return fail("unsupported mapping key");
}

Result<nlohmann::json> convert(const YAML::Node& node, int depth) {
  if (depth > kMaxDepth) return fail("nesting too deep");
  const std::string tag = own_tag(node);
  nlohmann::json out;
  if (node.IsSequence()) {
    out = nlohmann::json::array();
    for (const auto& item : node) {
      auto value = convert(item, depth + 1);
      if (!value) return value;
      out.push_back(std::move(*value));
    }
  } else if (node.IsMap()) {
    out = nlohmann::json::object();
    for (const auto& entry : node) {
      auto name = key_name(entry.first);
      if (!name) return fail(name.error());
      auto value = convert(entry.second, depth + 1);
      if (!value) return value;
      out[*name] = std::move(*value);
    }
  } else if (!tag.empty() && (node.IsScalar() || node.IsNull())) {
    // The inner value of a tagged scalar is read as a plain scalar of the core schema
    // (the reader keeps no trace of its quotes once a tag of its own replaced them).
    if (node.IsNull()) {
      out = nullptr;
    } else {
      auto value = scalar_to_json(YAML::Node(node.Scalar()));
      if (!value) return value;
      out = std::move(*value);
    }
  } else {
    auto value = scalar_to_json(node);
    if (!value) return value;
    out = std::move(*value);
  }
  if (tag.empty()) return out;
  return nlohmann::json{{tag_name(tag), std::move(out)}};
}

}  // namespace

Result<nlohmann::json> yaml_to_json(const YAML::Node& node) { return convert(node, 0); }

}  // namespace morvane
