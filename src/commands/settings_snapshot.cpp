/*
 * Gathers the settings view's data into a SettingsSnapshot, reading four sources afresh on each
 * call: config.yaml, the deployment record in the instance directory, the launcher's settings and
 * the system proxy. It then turns the snapshot into ordered JSON, with null for whatever is
 * absent.
 */
#include "commands/settings_snapshot.h"

#include "server/config_values.h"
#include "server/deployment.h"
#include "server/home.h"
#include "server/instance_files.h"
#include "util/text.h"

namespace morvane {
namespace {

// Absent text becomes JSON null rather than an empty string, so the page can tell a missing value
// from an empty one.
nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

SettingsSnapshot get_settings(App& app, const SystemProxyReader& read_proxy) {
  SettingsSnapshot snapshot;
  const auto config_path = config_yaml_path();
  const auto document = read_config_document(config_path);
  snapshot.values = config_values(document);
  // config_values runs even when no document was read; config_exists is what tells the page
  // whether the file was found.
  snapshot.config_exists = document.has_value();
  snapshot.config_path = utf8_lossy(config_path.string());

  const auto dir = desktop_instance_dir();
  if (auto record = read_deployment_file(dir)) {
    snapshot.port = record->port;
    snapshot.endpoint = record->endpoint;
    snapshot.version = record->core_version;
  }

  DesktopSettings settings = load_settings(app);
  snapshot.env = std::move(settings.env);
  // A settings file that leaves pass_system_proxy unset counts as passing the proxy.
  snapshot.pass_system_proxy = settings.pass_system_proxy.value_or(true);
  snapshot.system_proxy = read_proxy();
  snapshot.instance_dir = utf8_lossy(dir.string());
  return snapshot;
}

nlohmann::ordered_json serialize_settings_snapshot(const SettingsSnapshot& snapshot) {
  nlohmann::ordered_json env = nlohmann::ordered_json::array();
  for (const EnvVar& entry : snapshot.env) {
    env.push_back({{"name", entry.name}, {"value", entry.value}});
  }
  const SystemProxy& proxy = snapshot.system_proxy;
  nlohmann::ordered_json out;
  out["values"] = snapshot.values;
  out["config_exists"] = snapshot.config_exists;
  out["config_path"] = snapshot.config_path;
  out["env"] = std::move(env);
  out["pass_system_proxy"] = snapshot.pass_system_proxy;
  out["system_proxy"] = {{"http", optional_text(proxy.http)},
                         {"https", optional_text(proxy.https)},
                         {"socks", optional_text(proxy.socks)},
                         {"bypass", proxy.bypass}};
  // Both branches of the ternary yield ordered_json, so an absent port is written as null rather
  // than 0.
  out["port"] = snapshot.port ? nlohmann::ordered_json(*snapshot.port) : nullptr;
  out["endpoint"] = optional_text(snapshot.endpoint);
  out["version"] = optional_text(snapshot.version);
  out["instance_dir"] = snapshot.instance_dir;
  return out;
}

}  // namespace morvane
