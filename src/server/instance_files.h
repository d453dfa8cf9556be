#pragma once
// Files of the server inside the desktop instance that the launcher only reads.

#include <filesystem>

namespace morvane {

// <desktop instance>/data/config.yaml: the server's configuration, created on its first
// start and changed only through mvctl.
std::filesystem::path config_yaml_path();

// <desktop instance>/logs/morvane.log: the server's log.
std::filesystem::path server_log_path();

}  // namespace morvane
