#pragma once
// The mvctl version, learnt once by the start-up task and read by telemetry.

#include <optional>
#include <string>

namespace morvane {

// Stores the text unless one is already stored; the first one stays.
void set_mvctl_version(std::string version);
// A copy of the stored text, or nothing while it is unset.
std::optional<std::string> mvctl_version();

}  // namespace morvane
