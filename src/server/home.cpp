#include "server/home.h"

#include <vector>

#include "platform/dirs.h"
#include "platform/env.h"

namespace morvane {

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
  // The names of the path, without trailing separators and "." components.
  std::vector<std::filesystem::path> names;
  for (const auto& part : dir.relative_path()) {
    if (!part.empty() && part != ".") names.push_back(part);
  }
  // A root, a bare "." or a path ending in ".." has no last name to append to.
  if (names.empty() || names.back() == "..") return dir / ".install-pending";
  std::filesystem::path parent = dir.root_path();
  for (size_t i = 0; i + 1 < names.size(); ++i) parent /= names[i];
  // The name's own bytes: a lossy conversion would point at a different file.
  return parent / (names.back().native() + ".install-pending");
}

}  // namespace morvane
