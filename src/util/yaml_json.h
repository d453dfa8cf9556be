#pragma once
// A YAML value as JSON, element by element, for showing the server's configuration.

#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

#include "util/result.h"

namespace morvane {

// null, booleans, integers and strings as themselves; floating-point numbers as numbers
// (not finite: null); sequences as arrays; mappings as objects; a value with a tag of its
// own (!name) as an object {"name": value}. Mapping keys become member names: text as it
// is, numbers and booleans as their JSON text, the later of two equal names winning. A
// null, not-finite, collection or tagged key fails, as does a scalar whose tag does not fit.
Result<nlohmann::json> yaml_to_json(const YAML::Node& node);

}  // namespace morvane
