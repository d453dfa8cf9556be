#pragma once
// YAML read by the YAML 1.2 core schema on top of yaml-cpp, which leaves plain scalars
// untyped and accepts a mapping key given twice.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <yaml-cpp/yaml.h>

#include "util/result.h"

namespace morvane {

// The prefix of the standard tags in their resolved form ("!!str" is this + "str").
constexpr std::string_view kYamlTagPrefix = "tag:yaml.org,2002:";

struct YamlNull {
  bool operator==(const YamlNull&) const = default;
};

// A scalar typed by the core schema: plain scalars by their form ("yes" is a string, 0x10 an
// integer), quoted and block scalars always strings, the standard tags (!!str, !!int, ...)
// as they say. Integers beyond 64 bits are kept as text in BigInt.
struct YamlBigInt {
  std::string text;
  bool operator==(const YamlBigInt&) const = default;
};
using YamlScalar = std::variant<YamlNull, bool, int64_t, YamlBigInt, double, std::string>;

// The typed value of a scalar node; an error for a scalar whose tag it cannot apply (a
// custom tag, or !!int on text that is no integer) and for anything that is not a scalar.
Result<YamlScalar> yaml_scalar(const YAML::Node& node);

// Fails when a mapping anywhere in the node holds the same key twice (keys compared as
// typed scalars, so port and "port" are the same key, 0x10 and 16 too).
Result<void> check_unique_keys(const YAML::Node& node);

// The typed key of a mapping entry as text, when it is a string.
std::optional<std::string> yaml_string_key(const YAML::Node& key);

}  // namespace morvane
