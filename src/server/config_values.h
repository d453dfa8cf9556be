#pragma once
// The server settings the launcher shows, read from the server's config.yaml.

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include <yaml-cpp/yaml.h>
#include <nlohmann/json.hpp>

namespace morvane {

// The dotted configuration keys the settings view shows and save_settings may change, in
// the order in which they are looked up and compared.
inline constexpr std::array<std::string_view, 7> kConfigKeys{
    "proxy.http",
    "proxy.https",
    "api.webhook_prefix",
    "plugin.github_mirror.enabled",
    "plugin.tool_call_timeout_seconds",
    "kest.enabled",
    "kest.backend",
};

// The file as one YAML document; none when it is missing, unreadable, not UTF-8 or not
// YAML (several documents, a key given twice in one mapping, or aliases that expand without
// bound, included). An empty file is a document holding null.
std::optional<YAML::Node> read_config_document(const std::filesystem::path& file);
// The same for the file's text.
std::optional<YAML::Node> parse_config_document(std::string_view text);

// One member per configuration key, named by the dotted key, in ascending order of the
// names: the value found by walking the key's parts through nested mappings, converted to
// JSON; null without a document, when a part is missing or not in a mapping, or when the
// value cannot be converted.
nlohmann::ordered_json config_values(const std::optional<YAML::Node>& document);

}  // namespace morvane
