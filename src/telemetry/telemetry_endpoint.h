#pragma once
// Where telemetry events are posted.

#include <string>

namespace morvane {

// The maker's telemetry service. A setting: change it here only.
inline constexpr const char* kBuiltinTelemetryEndpoint =
    "https://telemetry.morvane.dev/api/v1/telemetry";

// MORVANE_DESKTOP_TELEMETRY_URL exactly as set (when it is UTF-8), else the built-in one.
std::string telemetry_endpoint();

}  // namespace morvane
