#include "telemetry/system_features.h"

#include <sys/utsname.h>

namespace morvane {

std::string telemetry_os() { return "linux"; }

// Reads the machine field of uname; a failing call gives the empty text.
std::string telemetry_arch() {
  utsname names{};
  if (uname(&names) != 0) return "";
  return names.machine;
}

}  // namespace morvane
