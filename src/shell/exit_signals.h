#pragma once
// The ways a desktop ends a program from outside: logout (SIGHUP), Ctrl+C in a terminal
// (SIGINT), a service manager's stop or `kill` (SIGTERM). Each ends the launcher as its
// own quit does, through the run events and the exit step, instead of at once.

#include <glib.h>

#include <vector>

#include "app/app.h"

namespace morvane {

class ExitSignals {
 public:
  // From now on each of these signals asks the event loop to end with code 0. GLib
  // receives them in the default main context: one that arrives while the exit step runs
  // (the loop no longer turns) is absorbed and starts nothing.
  explicit ExitSignals(App& app);
  // The signals get their default action back.
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

 private:
  std::vector<guint> sources_;
};

}  // namespace morvane
