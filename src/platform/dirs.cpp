#include "platform/dirs.h"

#include <pwd.h>
#include <unistd.h>

#include "platform/env.h"

namespace morvane {
namespace {

constexpr const char* kAppDirName = "app.morvane.desktop";
constexpr const char* kWebviewDirName = "webview";

std::optional<std::filesystem::path> absolute_env(const char* name) {
  auto value = env_var(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// The variable when it holds an absolute path, else that folder below the home folder.
std::optional<std::filesystem::path> xdg_home(const char* name, const char* below_home) {
  if (auto dir = absolute_env(name)) return dir;
  auto home = profile_dir();
  if (!home) return std::nullopt;
  return *home / below_home;
}

std::optional<std::filesystem::path> joined(std::optional<std::filesystem::path> dir,
                                            const char* name) {
  if (!dir) return std::nullopt;
  return *dir / name;
}

// The folder as the paths below it spell it: "/home/demo/" is "/home/demo", so that the
// folder's own text is found inside them (the telemetry scrubbing looks for it).
std::filesystem::path without_trailing_separators(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::optional<std::filesystem::path> profile_dir() {
  if (auto home = env_var("HOME"); home && !home->empty()) {
    return without_trailing_separators(*home);
  }
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    return without_trailing_separators(entry->pw_dir);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> local_data_dir() {
  return xdg_home("XDG_DATA_HOME", ".local/share");
}

std::filesystem::path temp_dir() {
  if (auto dir = absolute_env("TMPDIR")) return *dir;
  return "/tmp";
}

std::optional<std::filesystem::path> app_config_dir() {
  return joined(xdg_home("XDG_CONFIG_HOME", ".config"), kAppDirName);
}

std::optional<std::filesystem::path> app_data_dir() {
  return joined(local_data_dir(), kAppDirName);
}

std::optional<std::filesystem::path> app_cache_dir() {
  return joined(xdg_home("XDG_CACHE_HOME", ".cache"), kAppDirName);
}

std::optional<std::filesystem::path> webview_data_dir() {
  return joined(app_data_dir(), kWebviewDirName);
}

std::optional<std::filesystem::path> webview_cache_dir() {
  return joined(app_cache_dir(), kWebviewDirName);
}

}  // namespace morvane
