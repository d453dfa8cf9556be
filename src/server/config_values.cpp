/*
 * Reads the server's config.yaml as one YAML document and reports the settings named in
 * kConfigKeys as a single JSON object. Parsing checks UTF-8, loads the text, turns an empty
 * document into null and rejects repeated keys. config_values then looks up each sorted key name
 * with value_at, which walks the dotted parts through nested mappings using member.
 */
#include "server/config_values.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files.h"
#include "util/text.h"
#include "util/yaml_core.h"
#include "util/yaml_document.h"
#include "util/yaml_json.h"

namespace morvane {
namespace {

// The entry of a mapping whose key is this text (a string key of the core schema).
std::optional<YAML::Node> member(const YAML::Node& mapping, std::string_view name) {
  if (!mapping.IsMap()) return std::nullopt;
  for (const auto& entry : mapping) {
    auto key = yaml_string_key(entry.first);
    if (key && *key == name) return entry.second;
  }
  return std::nullopt;
}

// Each dot starts a further lookup, so "plugin.github_mirror.enabled" takes three steps. A missing
// part, a non-mapping on the way, or a value yaml_to_json cannot convert all give null.
nlohmann::json value_at(const YAML::Node& document, std::string_view dotted) {
  YAML::Node current = document;
  size_t start = 0;
  for (;;) {
    const size_t dot = dotted.find('.', start);
    // When no dot is left, dot is npos and dot - start is huge, so substr takes the rest of the
    // text as the last part.
    auto next = member(current, dotted.substr(start, dot - start));
    if (!next) return nullptr;
    current.reset(*next);  // operator= would write into the document
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  auto value = yaml_to_json(current);
  return value ? std::move(*value) : nlohmann::json(nullptr);
}

}  // namespace

std::optional<YAML::Node> read_config_document(const std::filesystem::path& file) {
  auto text = read_file(file);
  if (!text) return std::nullopt;
  return parse_config_document(*text);
}

std::optional<YAML::Node> parse_config_document(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  auto document = load_yaml_document(text);
  if (!document) return std::nullopt;
  // A text of only blanks and comments is a valid document holding null.
  if (!*document) return YAML::Node(YAML::NodeType::Null);
  // A key given twice in any mapping makes the whole file count as no document.
  if (!check_unique_keys(**document)) return std::nullopt;
  return std::move(*document);
}

nlohmann::ordered_json config_values(const std::optional<YAML::Node>& document) {
  std::vector<std::string_view> names(kConfigKeys.begin(), kConfigKeys.end());
  // Sorting fixes the member order of the ordered_json result, since kConfigKeys itself is not in
  // sorted order.
  std::sort(names.begin(), names.end());
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (std::string_view name : names) {
    values[std::string(name)] = document ? value_at(*document, name) : nlohmann::json(nullptr);
  }
  return values;
}

}  // namespace morvane
