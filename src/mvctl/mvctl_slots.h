#pragma once
// Process-wide slots of the mvctl runners; each has its own lock and is never persisted.

#include <memory>
#include <string>

#include "app/app_state.h"
#include "platform/child_process.h"

namespace morvane {

// The running mvctl child of a recorded (non-query) streaming run, for the exit step. The
// handle keeps the child unreaped while held, so killing it through
// platform/process_tree.h (kill_process_tree) never hits a recycled pid. Empty at start.
Locked<std::shared_ptr<ChildProcess>>& sidecar_child_pid();

// The control panel's language for mvctl ("zh", "en" or empty), written by set_ui_prefs.
Locked<std::string>& mvctl_language_slot();

}  // namespace morvane
