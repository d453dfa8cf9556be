#pragma once
// Loading one YAML document with bounds that yaml-cpp does not keep: its own document loop
// never ends on some malformed streams, and aliases let a few hundred bytes stand for
// billions of nodes once a walk follows them.

#include <cstdint>
#include <optional>
#include <string_view>

#include <yaml-cpp/yaml.h>

#include "util/result.h"

namespace morvane {

// How many nodes, beyond those written, the aliases of a document may add to a walk that
// follows them: a walk then costs at most this much more than reading the text.
inline constexpr uint64_t kMaxYamlAliasNodes = 100'000;

// The stream's document, or nothing when it holds none (only blanks, comments or directives).
// Fails when the text is not YAML, holds more than one document, or has aliases that add more
// than kMaxYamlAliasNodes nodes (an alias inside its own anchor adds without end). Reads at most
// two documents' worth of events, whatever the input.
Result<std::optional<YAML::Node>> load_yaml_document(std::string_view text);

// Exactly one document; a stream that holds none fails too.
Result<YAML::Node> load_one_yaml_document(std::string_view text);

}  // namespace morvane
