/*
 * Builds the fixed paths of the server's configuration and log files under the desktop instance
 * directory.
 */
#include "server/instance_files.h"

#include "server/home.h"

namespace morvane {

std::filesystem::path config_yaml_path() { return desktop_instance_dir() / "data" / "config.yaml"; }

std::filesystem::path server_log_path() { return desktop_instance_dir() / "logs" / "morvane.log"; }

}  // namespace morvane
