#include "server/settings_file.h"

#include <nlohmann/json.hpp>

#include "platform/dirs.h"
#include "platform/files.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace morvane {
namespace {

std::optional<EnvVar> parse_env_var(const json& value) {
  auto members = record_members(value, {"name", "value"});
  if (!members) return std::nullopt;
  auto name = members->find("name");
  auto text = members->find("value");
  if (name == members->end() || text == members->end()) return std::nullopt;
  if (!name->second->is_string() || !text->second->is_string()) return std::nullopt;
  return EnvVar{name->second->get<std::string>(), text->second->get<std::string>()};
}

}  // namespace

std::optional<DesktopSettings> parse_settings(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return std::nullopt;
  // An array may leave out trailing fields; pad it for the record reader.
  json padded = *value;
  if (padded.is_array()) {
    if (padded.size() > 2) return std::nullopt;
    while (padded.size() < 2) padded.push_back(nullptr);
  }
  const bool from_array = value->is_array();
  auto members = record_members(padded, {"env", "pass_system_proxy"});
  if (!members) return std::nullopt;

  DesktopSettings settings;
  if (auto it = members->find("env"); it != members->end()) {
    const json& env = *it->second;
    // A padded (left out) env takes its default; a written null is invalid.
    const bool left_out = from_array && value->size() < 1;
    if (!left_out) {
      if (!env.is_array()) return std::nullopt;
      for (const json& item : env) {
        auto var = parse_env_var(item);
        if (!var) return std::nullopt;
        settings.env.push_back(std::move(*var));
      }
    }
  }
  if (auto it = members->find("pass_system_proxy"); it != members->end()) {
    const json& pass = *it->second;
    if (pass.is_boolean()) {
      settings.pass_system_proxy = pass.get<bool>();
    } else if (!pass.is_null()) {
      return std::nullopt;
    }
  }
  return settings;
}

std::string render_settings(const DesktopSettings& settings) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["env"] = nlohmann::ordered_json::array();
  for (const auto& var : settings.env) {
    out["env"].push_back({{"name", var.name}, {"value", var.value}});
  }
  if (settings.pass_system_proxy) out["pass_system_proxy"] = *settings.pass_system_proxy;
  return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::filesystem::path> settings_file_path(App&) {
  auto dir = app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / "settings.json";
}

DesktopSettings load_settings(App& app) {
  auto path = settings_file_path(app);
  if (!path) return {};
  auto text = read_file(*path);
  if (!text || !is_valid_utf8(*text)) return {};
  return parse_settings(*text).value_or(DesktopSettings{});
}

Result<void> store_settings(App& app, const DesktopSettings& settings) {
  auto path = settings_file_path(app);
  if (!path) return fail("no app config directory");
  return write_atomic(*path, render_settings(settings));
}

Result<void> set_pass_system_proxy(App& app, bool value) {
  DesktopSettings settings = load_settings(app);
  settings.pass_system_proxy = value;
  return store_settings(app, settings);
}

}  // namespace morvane
