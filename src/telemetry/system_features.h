#pragma once
// The "os" and "arch" features of a telemetry event: the system the launcher runs on.

#include <string>

namespace morvane {

// "linux" on this build.
std::string telemetry_os();
// The machine's architecture as the kernel names it, e.g. "x86_64" or "aarch64".
std::string telemetry_arch();

}  // namespace morvane
