#include "telemetry/telemetry_state.h"

#include "platform/dirs.h"
#include "platform/files.h"
#include "util/strict_json.h"

namespace morvane {
namespace {

// A record is an object by member name or an array by position; trailing array
// elements may be left out and take their defaults.
std::optional<TelemetryState> state_from_json(const json& value) {
  const json* id = nullptr;
  const json* disabled = nullptr;
  if (value.is_object()) {
    if (auto it = value.find("instance_id"); it != value.end()) id = &*it;
    if (auto it = value.find("disabled"); it != value.end()) disabled = &*it;
  } else if (value.is_array() && value.size() <= 2) {
    if (value.size() > 0) id = &value[0];
    if (value.size() > 1) disabled = &value[1];
  } else {
    return std::nullopt;
  }
  TelemetryState state;
  if (id) {
    if (!id->is_string()) return std::nullopt;
    state.instance_id = id->get<std::string>();
  }
  if (disabled) {
    if (!disabled->is_boolean()) return std::nullopt;
    state.disabled = disabled->get<bool>();
  }
  return state;
}

}  // namespace

std::optional<std::filesystem::path> telemetry_file_path() {
  auto dir = app_config_dir();
  if (!dir) return std::nullopt;
  return *dir / "telemetry.json";
}

std::string render_telemetry_state(const TelemetryState& state) {
  nlohmann::ordered_json record;
  record["instance_id"] = state.instance_id;
  record["disabled"] = state.disabled;
  return record.dump(2, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

std::optional<TelemetryState> parse_telemetry_state(std::string_view text) {
  auto value = parse_strict_json(text);
  if (!value) return std::nullopt;
  return state_from_json(*value);
}

TelemetryState load_telemetry_state(App&) {
  auto path = telemetry_file_path();
  if (!path) return {};
  auto text = read_file(*path);
  if (!text) return {};
  return parse_telemetry_state(*text).value_or(TelemetryState{});
}

void save_telemetry_state(App&, const TelemetryState& state) {
  auto path = telemetry_file_path();
  if (!path) return;
  // A failed save leaves the old file whole; nobody is told.
  (void)write_atomic(*path, render_telemetry_state(state));
}

}  // namespace morvane
