/*
 * Decides whether one entry of mvctl's instance list qualifies as a migration source: its status,
 * its dir text, a deployment.yaml on disk, and not being the desktop instance.
 */
#include "server/migration_source.h"

#include "server/same_path.h"

namespace morvane {

bool filter_migration_source(const nlohmann::json& instance,
                             const std::filesystem::path& desktop_dir) {
  if (!instance.is_object()) return false;
  if (auto status = instance.find("status");
      status != instance.end() && status->is_string() && *status == "not_installed") {
    return false;
  }
  auto dir_value = instance.find("dir");
  if (dir_value == instance.end() || !dir_value->is_string()) return false;
  const std::filesystem::path dir(dir_value->get<std::string>());
  std::error_code ec;
  // Any error, such as a missing or unreadable directory, leaves the test false, so the entry is
  // dropped.
  if (!std::filesystem::is_regular_file(dir / "deployment.yaml", ec)) return false;
  return !same_path(dir, desktop_dir);
}

}  // namespace morvane
