#pragma once
// telemetry.json in the per-user application directory: the usage-data switch and the
// installation's anonymous instance identifier. Nothing is kept in memory: every call
// reads or writes the file anew.

#include <filesystem>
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

}  // namespace morvane
