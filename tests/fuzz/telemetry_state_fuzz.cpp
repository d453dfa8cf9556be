// telemetry.json: any text gives a record or none, and a stored record reads back the same.

#include "fuzz_input.h"
#include "telemetry/telemetry_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::require_round_trip(morvane::fuzz::text(data, size), morvane::parse_telemetry_state,
                                    morvane::render_telemetry_state,
                                    "a stored record reads back the same");
  return 0;
}
