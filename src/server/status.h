#pragma once
// The server's status as the user sees it: the phase, computed anew on every request from
// the running operation, the deployment record, the health probe and the pending start.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace morvane {

class App;

struct Status {
  std::string phase;
  std::optional<std::string> version;   // core_version of the record
  std::optional<std::string> endpoint;  // endpoint of the record
  std::string instance_dir;
  std::optional<std::string> last_error;
  std::string app_version;
};

// How long a started server may take to answer its health probe.
inline constexpr std::chrono::seconds kStartTimeout{600};
inline constexpr std::string_view kStartTimeoutText =
    "Morvane did not become healthy in time. Open the logs folder to see why.";

// The monotonic clock, injectable so that the start time-out can be tested at its edge.
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// The phase shown while an operation of that name runs ("starting" for unknown names).
std::string_view phase_of_operation(std::string_view operation);

// Reads the record, then current_op and the pending start, then probes (also while an
// operation runs), then decides. Clears the pending start once healthy; after the time-out
// clears it and writes the time-out text to last_error while still holding pending_start.
// A failed probe is "starting", not "stopped", while a start was pending when it began.
// Never fails; blocks for at most one health probe.
Status compute_status(App& app, const SteadyNow& now = std::chrono::steady_clock::now);

// The record with its six keys in declaration order, absent texts as null.
nlohmann::ordered_json serialize_status(const Status& status);

// Emits "status" with the serialized record to every webview.
void emit_status(App& app, Status status);

}  // namespace morvane
