/*
 * Decides whether an instance directory holds an installed deployment by parsing its
 * deployment.yaml into a Record. read_deployment first rules out a pending install.
 * read_deployment_file then requires the .mvctl-managed file and valid UTF-8 before
 * parse_deployment_record keeps the four known keys and checks each value's exact scalar type.
 * require_installed applies this to the desktop instance and returns its endpoint.
 */
#include "server/deployment.h"

#include <map>

#include "platform/files.h"
#include "server/home.h"
#include "util/text.h"
#include "util/yaml_core.h"
#include "util/yaml_document.h"

namespace morvane {
namespace {

// Only the int64 alternative in 0..65535 makes a port; any other type, or a value such as 70000 or
// -1, gives none.
std::optional<uint16_t> as_port(const YamlScalar& value) {
  if (!std::holds_alternative<int64_t>(value)) return std::nullopt;
  int64_t n = std::get<int64_t>(value);
  if (n < 0 || n > 65535) return std::nullopt;
  return static_cast<uint16_t>(n);
}

}  // namespace

std::optional<Record> parse_deployment_record(std::string_view text) {
  auto document = load_one_yaml_document(text);
  if (!document || !document->IsMap()) return std::nullopt;

  // Only the four known names are kept; non-string keys and other names are skipped, so unknown
  // keys never reject the record.
  std::map<std::string, YAML::Node> known;
  for (const auto& entry : *document) {
    auto key = yaml_string_key(entry.first);
    if (!key) continue;
    if (*key != "port" && *key != "endpoint" && *key != "core_version" && *key != "uninstalled") {
      continue;
    }
    // emplace fails for a second entry under the same known key, and such a duplicate rejects the
    // whole record.
    if (!known.emplace(*key, entry.second).second) return std::nullopt;
  }

  // Gives none when the key is absent or yaml_scalar cannot type its value.
  auto typed = [&](const char* key) -> std::optional<YamlScalar> {
    auto it = known.find(key);
    if (it == known.end()) return std::nullopt;
    auto value = yaml_scalar(it->second);
    if (!value) return std::nullopt;
    return *value;
  };
  auto text_of = [](const std::optional<YamlScalar>& value) -> std::optional<std::string> {
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
  };

  Record record;
  auto port = typed("port");
  // port, endpoint and core_version are required. A missing or mistyped one rejects the record.
  if (!port || !as_port(*port)) return std::nullopt;
  record.port = *as_port(*port);
  auto endpoint = text_of(typed("endpoint"));
  auto core_version = text_of(typed("core_version"));
  if (!endpoint || !core_version) return std::nullopt;
  record.endpoint = std::move(*endpoint);
  record.core_version = std::move(*core_version);
  // uninstalled is optional and stays false when absent, but when present it must be a boolean.
  if (known.count("uninstalled")) {
    auto uninstalled = typed("uninstalled");
    if (!uninstalled || !std::holds_alternative<bool>(*uninstalled)) return std::nullopt;
    record.uninstalled = std::get<bool>(*uninstalled);
  }
  return record;
}

std::optional<Record> read_deployment_file(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(dir / ".mvctl-managed", ec)) return std::nullopt;
  auto text = read_file(dir / "deployment.yaml");
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  auto record = parse_deployment_record(*text);
  // A record marked uninstalled reads as no deployment, so callers only ever see uninstalled as
  // false.
  if (!record || record->uninstalled) return std::nullopt;
  return record;
}

bool install_pending(const std::filesystem::path& dir) {
  std::error_code ec;
  return std::filesystem::exists(install_pending_path(dir), ec);
}

std::optional<Record> read_deployment(const std::filesystem::path& dir) {
  if (install_pending(dir)) return std::nullopt;
  return read_deployment_file(dir);
}

Result<std::string> require_installed() {
  auto record = read_deployment(desktop_instance_dir());
  if (!record) return fail("Morvane is not installed");
  return record->endpoint;
}

}  // namespace morvane
