#pragma once
// The launcher's own settings, settings.json in the per-user application directory: the
// variables passed to every mvctl run and whether the system proxy is passed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "util/result.h"

namespace morvane {

class App;

struct EnvVar {
  std::string name;
  std::string value;
  bool operator==(const EnvVar&) const = default;
};

struct DesktopSettings {
  std::vector<EnvVar> env;
  // Unset and true both mean "pass it"; only the file tells them apart.
  std::optional<bool> pass_system_proxy;
  bool operator==(const DesktopSettings&) const = default;
};

// <app config dir>/settings.json, or none when that directory cannot be resolved.
std::optional<std::filesystem::path> settings_file_path(App& app);

// The settings, or the defaults on any fault (missing, unreadable, not UTF-8, invalid).
DesktopSettings load_settings(App& app);

// Replaces the file with the pretty form. Written through a temporary sibling and a rename,
// 0600 in a 0700 directory: the variables may be secrets, and the runner reads the file
// while it may be rewritten.
Result<void> store_settings(App& app, const DesktopSettings& settings);

// Sets pass_system_proxy, keeping env as the file holds it.
Result<void> set_pass_system_proxy(App& app, bool value);

// The text form and its reader, without the file.
std::string render_settings(const DesktopSettings& settings);
std::optional<DesktopSettings> parse_settings(std::string_view text);

}  // namespace morvane
