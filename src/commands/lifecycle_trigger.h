#pragma once
// The one gate of every lifecycle operation, and the commands that only forward to it.

#include <optional>
#include <string>

#include "app/app.h"
#include "util/result.h"

namespace morvane {

// Claims current_op for the operation ("busy: {}" naming the running one otherwise; the
// test and the claim are one hold of the lock), clears last_error and spawns run_op with
// the source. Answers at once. When the task cannot be spawned, the operation ends at once
// as a failed one (see abandon_op) and the spawn's error is the answer.
Result<void> trigger_action(App& app, const std::string& operation, const std::string& source);

// trigger_action "upgrade" from the panel.
Result<void> upgrade_command(App& app);

// Stores the source directory and the driver (an absent one empties its slot) before the
// trigger, so that a refused call still replaces both; then triggers "migrate" with the
// source ("panel" when none).
Result<void> migrate_command(App& app, std::string from, std::optional<std::string> driver,
                             std::optional<std::string> source);

}  // namespace morvane
