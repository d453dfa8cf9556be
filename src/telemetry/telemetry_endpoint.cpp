#include "telemetry/telemetry_endpoint.h"

#include "platform/env.h"
#include "util/text.h"

namespace morvane {

// Uses the environment's address when set and valid UTF-8, even when empty; otherwise the built-in
// endpoint.
std::string telemetry_endpoint() {
  if (auto value = env_var("MORVANE_DESKTOP_TELEMETRY_URL"); value && is_valid_utf8(*value)) {
    return *value;
  }
  return kBuiltinTelemetryEndpoint;
}

}  // namespace morvane
