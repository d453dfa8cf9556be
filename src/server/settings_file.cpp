/*
 * Reads and writes the launcher's settings.json in the app config directory. parse_settings
 * accepts strict JSON either as an object with env and pass_system_proxy or as an array holding
 * them in that order, and any malformed part rejects the whole text; render_settings always writes
 * the object form. load_settings falls back to defaults when the path, the read, the UTF-8 check
 * or the parse fails, and store_settings writes atomically, so set_pass_system_proxy is a load,
 * change and store.
 */
#include "server/settings_file.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/dirs.h"
#include "platform/files.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace morvane {
namespace {

// Reads one name/value record; both members must be present and strings, else this entry, and so
// the whole file, is rejected.
std::optional<EnvVar> parse_env_var(const json& value, const std::set<std::string>& repeated) {
  auto members = record_members(value, {"name", "value"}, repeated);
  if (!members) return std::nullopt;
  auto name = members->find("name");
  auto text = members->find("value");
  if (name == members->end() || text == members->end()) return std::nullopt;
  if (!name->second->is_string() || !text->second->is_string()) return std::nullopt;
  return EnvVar{name->second->get<std::string>(), text->second->get<std::string>()};
}

}  // namespace

std::optional<DesktopSettings> parse_settings(std::string_view text) {
  auto document = parse_strict_json(text);
  if (!document) return std::nullopt;
  const json& value = document->value;
  // The empty pointer names the document root, under which the root's repeated-member set is
  // looked up.
  const json::json_pointer root;
  // An array may leave out trailing fields: they take their defaults.
  const json* env = nullptr;
  const json* pass = nullptr;
  json::json_pointer env_at;
  if (value.is_array()) {
    // More than two elements rejects the file; [] gives all defaults and a one-element array sets
    // only env.
    if (value.size() > 2) return std::nullopt;
    if (value.size() > 0) env = &value[0];
    if (value.size() > 1) pass = &value[1];
    // In the array form env sits at index 0, so each element's repeated-member set is looked up
    // under /0/i.
    env_at = root / 0;
  } else {
    auto members = record_members(value, {"env", "pass_system_proxy"}, document->repeated.at(root));
    if (!members) return std::nullopt;
    if (auto it = members->find("env"); it != members->end()) env = it->second;
    if (auto it = members->find("pass_system_proxy"); it != members->end()) pass = it->second;
    env_at = root / "env";
  }

  DesktopSettings settings;
  if (env != nullptr) {
    // A written null is invalid; only a left-out env takes its default.
    if (!env->is_array()) return std::nullopt;
    for (std::size_t i = 0; i < env->size(); ++i) {
      auto var = parse_env_var((*env)[i], document->repeated.at(env_at / i));
      if (!var) return std::nullopt;
      settings.env.push_back(std::move(*var));
    }
  }
  if (pass != nullptr) {
    if (pass->is_boolean()) {
      settings.pass_system_proxy = pass->get<bool>();
    } else if (!pass->is_null()) {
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
  // An unset choice is left out, so reading the file back leaves it unset.
  if (settings.pass_system_proxy) out["pass_system_proxy"] = *settings.pass_system_proxy;
  // Indented by two spaces; invalid UTF-8 in names or values is replaced rather than making dump
  // throw.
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
