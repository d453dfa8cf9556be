/*
 * Reads the deployment record from the desktop instance's folder and returns its core version
 * field.
 */
#include "telemetry/core_version.h"

#include "server/deployment.h"
#include "server/home.h"

namespace morvane {

std::string deployed_core_version() {
  auto record = read_deployment_file(desktop_instance_dir());
  return record ? record->core_version : "";
}

}  // namespace morvane
