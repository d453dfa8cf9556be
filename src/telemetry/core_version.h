#pragma once
// The "core_version" feature of a telemetry event.

#include <string>

namespace morvane {

// core_version of the desktop instance's deployment record, read raw (also while an
// install is pending); the empty text when there is no record.
std::string deployed_core_version();

}  // namespace morvane
