#pragma once
// What the settings view edits: the server settings from config.yaml, the launcher's own
// settings, the desktop's proxy and the deployment record, each read afresh.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "mvctl/system_proxy.h"
#include "server/settings_file.h"

namespace morvane {

struct SettingsSnapshot {
  nlohmann::ordered_json values;  // one member per configuration key, by name
  bool config_exists = false;
  std::string config_path;
  std::vector<EnvVar> env;
  bool pass_system_proxy = true;
  SystemProxy system_proxy;
  std::optional<std::uint16_t> port;
  std::optional<std::string> endpoint;
  std::optional<std::string> version;
  std::string instance_dir;
};

using SystemProxyReader = std::function<SystemProxy()>;

// Never fails: each source degrades on its own (no config document: every value null; no
// record, also while an install is unfinished being no reason to hide one: port, endpoint
// and version null; no settings file: no variables and the proxy passed; no proxy: empty).
SettingsSnapshot get_settings(App& app, const SystemProxyReader& read_proxy = read_system_proxy);

// The record as the page reads it, members in declaration order.
nlohmann::ordered_json serialize_settings_snapshot(const SettingsSnapshot& snapshot);

}  // namespace morvane
