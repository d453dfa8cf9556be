#pragma once
// The runner for the exit step: mvctl started directly, waited for with a time-out.

#include <string>
#include <vector>

#include "util/result.h"

namespace morvane {

class App;

// Runs mvctl with the arguments, "--dir" D and "--output" "json", in the launcher's own
// environment, standard input and error on the null device. Polls every 100 ms, draining
// standard output meanwhile; after timeout_seconds the mvctl process itself is killed:
// "mvctl {args} timed out". Other errors: "mvctl is missing from this build: {}",
// "failed to run mvctl: {}", the system's text when the exit cannot be queried, or the
// envelope's decision.
Result<void> run_mvctl(App& app, const std::vector<std::string>& args, unsigned timeout_seconds);

}  // namespace morvane
