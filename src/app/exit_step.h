#pragma once
// The launcher's clean-up when its event loop ends: a still-running mvctl tree is ended
// and the installed server stopped, so that nothing outlives the launcher unnoticed.

#include <chrono>
#include <functional>

#include "app/app.h"
#include "platform/child_process.h"
#include "platform/process_tree.h"

namespace morvane {

struct ExitStepLimits {
  // Measured from the start of the child-kill loop.
  std::chrono::milliseconds kill_deadline{20000};
  std::chrono::milliseconds kill_pause{100};
  unsigned stop_timeout_seconds = 45;
  unsigned autostart_disable_timeout_seconds = 20;
  // Ends a child's whole process tree (platform/process_tree.h); tests count the calls.
  std::function<void(const ChildProcess&)> kill_tree = [](const ChildProcess& child) {
    kill_process_tree(child);
  };
};

// Runs at most once per process (shutdown_handled), and not at all after a successful
// "quit" operation: hides every window; kills the recorded mvctl child's process tree,
// each child once, until none is recorded or the deadline passes; then, when the desktop
// instance has a deployment record, runs "mvctl stop" ("failed to stop Morvane on exit: {}"
// on standard error when it fails) and, while the install-pending marker exists,
// "mvctl autostart disable". Blocks the calling (main) thread throughout.
void run_exit_step(App& app, const ExitStepLimits& limits = {});

}  // namespace morvane
