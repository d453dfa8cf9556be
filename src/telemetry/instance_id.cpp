/*
 * Validates the stored instance identifier and replaces it, when malformed, within one state
 * update.
 */
#include "telemetry/instance_id.h"

#include <array>

#include "telemetry/telemetry_state.h"
#include "telemetry/uuid_v4.h"

namespace morvane {

bool is_well_formed_instance_id(std::string_view id) {
  constexpr std::array<size_t, 5> kGroupLengths = {8, 4, 4, 4, 12};
  size_t group = 0;
  size_t length = 0;
  for (char c : id) {
    if (c == '-') {
      // A dash after the fourth group or ending a group of the wrong length fails; "abc-…" stops
      // at its first dash with a length of 3.
      if (group >= kGroupLengths.size() - 1 || length != kGroupLengths[group]) return false;
      ++group;
      length = 0;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) {
      ++length;
    } else {
      return false;
    }
  }
  // Upper-case hexadecimal fails, and an empty id ends with group 0, so it is rejected.
  return group == kGroupLengths.size() - 1 && length == kGroupLengths.back();
}

std::string ensure_instance_id(App& app) {
  std::string id;
  update_telemetry_state(app, [&](TelemetryState& state) {
    if (is_well_formed_instance_id(state.instance_id)) {
      id = state.instance_id;
      return false;
    }
    id = state.instance_id = new_uuid_v4();
    return true;
  });
  return id;
}

}  // namespace morvane
