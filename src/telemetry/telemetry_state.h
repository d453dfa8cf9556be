#pragma once
// telemetry.json in the per-user application directory: the usage-data switch and the
// installation's anonymous instance identifier. Nothing is kept in memory: every call
// reads or writes the file anew.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

class App;

struct TelemetryState {
  std::string instance_id;
  bool disabled = false;
  bool operator==(const TelemetryState&) const = default;
};

// The file's path, or nothing when the per-user application directory is unknown.
std::optional<std::filesystem::path> telemetry_file_path();

// The file's exact text: four lines, two-blank indentation, no final line feed.
std::string render_telemetry_state(const TelemetryState& state);
// The record from the file's text, or nothing when the text is not a readable record.
std::optional<TelemetryState> parse_telemetry_state(std::string_view text);

// The stored record; the default one on any failure. Never writes.
TelemetryState load_telemetry_state(App& app);
// Stores the record through a temporary sibling and a rename; failures are ignored.
void save_telemetry_state(App& app, const TelemetryState& state);

// Every read-change-write of the record goes through here, under one process-wide lock, so
// that none works from a record another is replacing: two first events agree on one
// identifier, and switching usage data off at the moment of a first event stays off. Loads
// the record, lets `change` edit it and saves it when `change` returns true.
void update_telemetry_state(App& app, const std::function<bool(TelemetryState&)>& change);

}  // namespace morvane
