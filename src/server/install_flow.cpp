/*
 * Installs and starts the desktop instance through mvctl. install_and_start gathers ports to avoid
 * from kReservedPorts and from the other instances in mvctl's list, using
 * ports_of_listed_instances and native_debug_port. It picks a server port, then a debug port, sets
 * the install-pending marker, runs install, turns autostart off and starts the server. The marker
 * is cleared only after that start succeeds.
 */
#include "server/install_flow.h"

#include <fmt/format.h>

#include "mvctl/streaming_runner.h"
#include "platform/files.h"
#include "server/free_port.h"
#include "server/home.h"
#include "server/install_marker.h"
#include "server/same_path.h"
#include "util/text.h"
#include "util/yaml_core.h"
#include "util/yaml_document.h"

namespace morvane {
namespace {

// Accepts a JSON integer in 0..65535 whether nlohmann stores it as unsigned or signed; negatives,
// floats and larger values give none.
std::optional<uint16_t> as_port(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto n = value.get<uint64_t>();
    if (n <= 65535) return static_cast<uint16_t>(n);
  } else if (value.is_number_integer()) {
    const auto n = value.get<int64_t>();
    if (n >= 0 && n <= 65535) return static_cast<uint16_t>(n);
  }
  return std::nullopt;
}

// The scalar's typed value with any tag of its own removed: a custom tag counts as none.
Result<YamlScalar> untagged_scalar(const YAML::Node& node) {
  // A result from yaml_scalar, or a node that is not a scalar, stands as is. Only a scalar it
  // refuses is retried as a clone tagged "?", the non-specific tag, so the document's own node
  // keeps its tag.
  auto typed = yaml_scalar(node);
  if (typed || !node.IsScalar()) return typed;
  YAML::Node plain = YAML::Clone(node);
  plain.SetTag("?");
  return yaml_scalar(plain);
}

}  // namespace

std::optional<uint16_t> native_debug_port(const std::filesystem::path& dir) {
  const auto text = read_file(dir / "deployment.yaml");
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  const auto document = load_one_yaml_document(*text);
  // Any repeated key anywhere in the document makes the file invalid, while keys other than
  // native_debug_port are just passed over.
  if (!document || !document->IsMap() || !check_unique_keys(*document)) return std::nullopt;
  for (const auto& entry : *document) {
    if (yaml_string_key(entry.first) != "native_debug_port") continue;
    const auto value = untagged_scalar(entry.second);
    // The entry decides at once: a value that is not an integer gives none rather than a search
    // further on.
    if (!value || !std::holds_alternative<int64_t>(*value)) return std::nullopt;
    const int64_t n = std::get<int64_t>(*value);
    if (n < 0 || n > 65535) return std::nullopt;
    return static_cast<uint16_t>(n);
  }
  return std::nullopt;
}

std::vector<uint16_t> ports_of_listed_instances(const nlohmann::json& list_data,
                                                const std::filesystem::path& desktop_dir) {
  std::vector<uint16_t> ports;
  if (!list_data.is_object()) return ports;
  const auto instances = list_data.find("instances");
  if (instances == list_data.end() || !instances->is_array()) return ports;
  for (const auto& instance : *instances) {
    if (!instance.is_object()) continue;
    std::optional<std::filesystem::path> dir;
    // dir counts only when it is a string; an element without one still contributes its port.
    if (auto value = instance.find("dir"); value != instance.end() && value->is_string()) {
      dir = std::filesystem::path(value->get<std::string>());
      // A reinstall may take the earlier desktop instance's ports again.
      if (same_path(*dir, desktop_dir)) continue;
    }
    if (auto value = instance.find("port"); value != instance.end()) {
      if (auto port = as_port(*value)) ports.push_back(*port);
    }
    if (dir) {
      // This reads each listed instance's own deployment.yaml, once per element.
      if (auto port = native_debug_port(*dir)) ports.push_back(*port);
    }
  }
  return ports;
}

Result<void> install_and_start(App& app) {
  std::vector<uint16_t> excluded(std::begin(kReservedPorts), std::end(kReservedPorts));
  // Without the list only the reserved ports and the bind tests keep instances apart.
  if (auto listed = run_mvctl_streaming(app, "list", {"list"})) {
    const auto others = ports_of_listed_instances(*listed, desktop_instance_dir());
    excluded.insert(excluded.end(), others.begin(), others.end());
  }
  const auto port = find_free_port(kServerPortStart, excluded);
  if (!port) return fail(fmt::format("no free port near {}", kServerPortStart));
  // Without this, a server port such as 5402 could pass the debug search's bind tests too, since
  // nothing holds it yet.
  excluded.push_back(*port);
  const auto debug_port = find_free_port(kDebugPortStart, excluded);
  if (!debug_port) return fail(fmt::format("no free port near {}", kDebugPortStart));

  const std::filesystem::path dir = desktop_instance_dir();
  // From here on every early return leaves the marker set; only the successful end clears it.
  set_install_pending(dir, true);

  std::vector<std::string> install = mvctl_args("install");
  install.insert(install.end(), {"--driver", "native", "--name", "desktop", "--yes", "--port",
                                 std::to_string(*port), "--plugin-debug-port",
                                 std::to_string(*debug_port), "--verbose"});
  // Both chosen ports are passed to mvctl as --port and --plugin-debug-port.
  if (auto installed = run_mvctl_streaming(app, "install", std::move(install)); !installed) {
    return fail(installed.error());
  }
  // The launcher starts the server itself; whether mvctl agreed to stop doing so matters not.
  (void)run_mvctl_streaming(app, "install", {"autostart", "disable", "--dir", dir.string()});
  if (auto started = run_mvctl_streaming(app, "install", mvctl_args("start")); !started) {
    return fail(started.error());
  }
  set_install_pending(dir, false);
  return {};
}

}  // namespace morvane
