#include "server/home.h"

#include <optional>
#include <vector>

#include "platform/dirs.h"
#include "platform/env.h"

namespace morvane {
namespace {

// The last name of a path, ignoring trailing separators and "." components; none for a root,
// a bare ".", or a path ending in "..".
std::optional<std::filesystem::path> last_name(const std::filesystem::path& dir) {
  std::filesystem::path name;
  for (const auto& part : dir.relative_path()) {
    if (part.empty() || part == ".") continue;
    name = part;
  }
  if (name.empty() || name == "..") return std::nullopt;
  return name;
}

// The path without its last name, as a parent for the marker.
std::filesystem::path without_last_name(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> kept;
  for (const auto& part : dir.relative_path()) {
    if (part.empty() || part == ".") continue;
    kept.push_back(part);
  }
  kept.pop_back();
  std::filesystem::path out = dir.root_path();
  for (const auto& part : kept) out /= part;
  return out;
}

}  // namespace

std::filesystem::path home_dir() {
  if (auto value = env_var("MORVANE_HOME"); value && !value->empty()) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(*value, ec);
    if (ec) return std::filesystem::path(*value);
    // The full-path rule folds "." and ".." by name, without following links.
    return absolute.lexically_normal();
  }
  if (auto data = local_data_dir()) return *data / "Morvane";
  return temp_dir() / "Morvane";
}

std::filesystem::path desktop_instance_dir() { return home_dir() / "instances" / "desktop"; }

std::filesystem::path install_pending_path(const std::filesystem::path& dir) {
  auto name = last_name(dir);
  // The name's own bytes: a lossy conversion would point at a different file.
  if (!name) return dir / ".install-pending";
  return without_last_name(dir) / (name->native() + ".install-pending");
}

}  // namespace morvane
