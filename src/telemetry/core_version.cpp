#include "telemetry/core_version.h"

namespace morvane {

// Until the deployment-record reader lands, no record is known.
std::string deployed_core_version() { return ""; }

}  // namespace morvane
