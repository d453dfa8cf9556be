#pragma once
// How the migrate command hands its source instance to the migrate operation. Process-wide,
// each behind its own lock, never persisted.

#include <optional>
#include <string>

#include "app/app_state.h"

namespace morvane {

// The source instance's directory; written by the migrate command, copied (and left in
// place) by the migrate operation.
Locked<std::optional<std::string>>& migrate_from_slot();

// The source instance's driver as the page reported it; written by the migrate command,
// taken by the migrate operation for its telemetry.
Locked<std::optional<std::string>>& migrate_driver_slot();

}  // namespace morvane
