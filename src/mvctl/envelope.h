#pragma once
// mvctl's JSON result on standard output and the decision it leads to.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.h"
#include "util/result.h"

namespace morvane {

struct EnvelopeError {
  std::string message;
};

struct Envelope {
  bool ok = false;
  nlohmann::json data;  // null when absent
  std::optional<EnvelopeError> error;
};

// The envelope read strictly (object or [ok, data, error] array; none of its own members
// twice, nothing after the value, no byte-order mark, nesting at most 128); an error when
// unreadable. What `data` holds is kept as read.
Result<Envelope> read_envelope(std::string_view stdout_bytes);

// The run's outcome: the envelope's data on success, else the failure text. A failed
// envelope that names a step (data.step a string) stores it in failed_step_slot.
Result<nlohmann::json> parse_envelope(std::string_view stdout_bytes, std::optional<int> exit_code,
                                      const std::vector<std::string>& stderr_tail);

// The step of the last failed envelope that named one; empty at start.
Locked<std::optional<std::string>>& failed_step_slot();

// Empties failed_step_slot and returns what it held, in one locked step.
std::optional<std::string> take_failed_step();

}  // namespace morvane
