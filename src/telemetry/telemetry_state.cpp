/*
 * Keeps the usage-data record in telemetry.json. parse_telemetry_state reads text through the
 * strict JSON parser and state_from_json, and render_telemetry_state writes it back. load and save
 * wrap both around the file path, with any read failure giving the default record.
 * update_telemetry_state chains load, edit and save under one lock.
 */
#include "telemetry/telemetry_state.h"

#include <mutex>

#include "platform/dirs.h"
#include "platform/files.h"
#include "util/strict_json.h"

namespace morvane {
namespace {

// A record is an object by member name or an array by position; trailing array
// elements may be left out and take their defaults.
std::optional<TelemetryState> state_from_json(const JsonDocument& document) {
  const json& value = document.value;
  const json* id = nullptr;
  const json* disabled = nullptr;
  if (value.is_object()) {
    // A repeated member in the root object rejects the whole record; members other than these two
    // are ignored, and absent ones keep their defaults.
    auto members = record_members(value, {"instance_id", "disabled"},
                                  document.repeated.at(json::json_pointer()));
    if (!members) return std::nullopt;
    if (auto it = members->find("instance_id"); it != members->end()) id = it->second;
    if (auto it = members->find("disabled"); it != members->end()) disabled = it->second;
  } else if (value.is_array() && value.size() <= 2) {
    // Positional form: [] gives the default record, ["abc"] sets only the identifier, and ["abc",
    // true] sets both.
    if (value.size() > 0) id = &value[0];
    if (value.size() > 1) disabled = &value[1];
  } else {
    return std::nullopt;
  }
  TelemetryState state;
  if (id) {
    // A member present with the wrong type, such as "disabled": "yes", rejects the record rather
    // than defaulting that one member.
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
  // ordered_json keeps instance_id first; error_handler_t::replace writes invalid UTF-8 in the
  // identifier as U+FFFD instead of throwing.
  return record.dump(2, ' ', /*ensure_ascii=*/false, json::error_handler_t::replace);
}

std::optional<TelemetryState> parse_telemetry_state(std::string_view text) {
  auto document = parse_strict_json(text);
  if (!document) return std::nullopt;
  return state_from_json(*document);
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

void update_telemetry_state(App& app, const std::function<bool(TelemetryState&)>& change) {
  // A function-local static, so every caller in this process shares one mutex; it does not order
  // writers in other processes.
  static std::mutex lock;
  std::lock_guard hold(lock);
  TelemetryState state = load_telemetry_state(app);
  if (change(state)) save_telemetry_state(app, state);
}

}  // namespace morvane
