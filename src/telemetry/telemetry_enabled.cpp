/*
 * Combines an environment switch with the stored telemetry state; the environment can only turn
 * telemetry off, never on.
 */
#include "telemetry/telemetry_enabled.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/env.h"
#include "telemetry/telemetry_state.h"
#include "util/text.h"

namespace morvane {
namespace {

bool environment_turns_off() {
  auto value = env_var("MORVANE_TELEMETRY");
  // An unset or non-UTF-8 value leaves the decision to the stored state, as does any word outside
  // the list, such as "1" or "yes".
  if (!value || !is_valid_utf8(*value)) return false;
  const std::string word = ascii_lower(trim_white(*value));
  constexpr std::array<std::string_view, 4> kOff = {"0", "no", "off", "false"};
  return std::find(kOff.begin(), kOff.end(), word) != kOff.end();
}

}  // namespace

bool telemetry_enabled(App& app) {
  if (environment_turns_off()) return false;
  return !load_telemetry_state(app).disabled;
}

}  // namespace morvane
