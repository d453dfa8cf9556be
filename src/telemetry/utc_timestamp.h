#pragma once
// The time stamp of a telemetry event.

#include <chrono>
#include <string>

namespace morvane {

// "YYYY-MM-DDTHH:MM:SSZ" in UTC, fractions dropped; a clock before 1970 reads as
// 1970-01-01T00:00:00Z.
std::string utc_timestamp(std::chrono::system_clock::time_point now);

}  // namespace morvane
