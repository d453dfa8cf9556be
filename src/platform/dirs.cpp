#include "platform/dirs.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/env.h"

namespace morvane {
namespace {

std::optional<std::filesystem::path> absolute_env(const char* name) {
  auto value = env_var(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

std::optional<std::filesystem::path> profile_dir() {
  if (auto home = env_var("HOME"); home && !home->empty()) return std::filesystem::path(*home);
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return std::filesystem::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> local_data_dir() {
  if (auto dir = absolute_env("XDG_DATA_HOME")) return dir;
  auto home = profile_dir();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

std::filesystem::path temp_dir() {
  if (auto dir = absolute_env("TMPDIR")) return *dir;
  return "/tmp";
}

std::optional<std::filesystem::path> app_config_dir() {
  if (auto dir = absolute_env("XDG_CONFIG_HOME")) return *dir / "app.morvane.desktop";
  auto home = profile_dir();
  if (!home) return std::nullopt;
  return *home / ".config" / "app.morvane.desktop";
}

}  // namespace morvane
