#pragma once
// The ways a desktop ends a program from outside: logout (SIGHUP), Ctrl+C in a terminal
// (SIGINT), a service manager's stop or `kill` (SIGTERM). Each ends the launcher as its
// own quit does, through the run events and the exit step, instead of at once.

#include "app/app.h"

namespace morvane {

// From now on each of these signals asks the event loop to end with code 0. The signals
// are received by GLib in the default main context; one that arrives while the exit step
// runs (the loop no longer turns) is absorbed and starts nothing.
void end_on_exit_signals(App& app);

}  // namespace morvane
