#include "telemetry/telemetry_enabled.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "platform/env.h"
#include "telemetry/telemetry_state.h"
#include "util/text.h"

namespace morvane {
namespace {

bool environment_turns_off() {
  auto value = env_var("MORVANE_TELEMETRY");
  if (!value || !is_valid_utf8(*value)) return false;
  std::string word(trim_white(*value));
  std::transform(word.begin(), word.end(), word.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kOff = {"0", "no", "off", "false"};
  return std::find(kOff.begin(), kOff.end(), word) != kOff.end();
}

}  // namespace

bool telemetry_enabled(App& app) {
  if (environment_turns_off()) return false;
  return !load_telemetry_state(app).disabled;
}

}  // namespace morvane
