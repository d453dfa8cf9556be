#pragma once
// The lifecycle operations: one task per accepted operation, and the start-up report.

#include <string>

namespace morvane {

class App;

// The failure of a migrate while the migrate command has given no source.
inline constexpr const char* kNoMigrationSource = "no source instance selected";

// Whether a successful run of the operation leaves a server starting up.
bool starts_server(const std::string& operation);

// Runs the operation accepted by trigger_action ("unknown operation {}" for a name outside
// the table): mvctl (or the install flow), telemetry,
// the AppState updates with current_op cleared last, then "op-finished" and "status", and
// for "quit" the exit request with code 0 whatever the stop gave. An exception inside the
// operation is its failure, with the exception's text.
void run_op(App& app, const std::string& operation, const std::string& source);

// Ends an accepted operation that could not be started (its task was not spawned) as a
// failed one with that error: telemetry, the AppState updates, "op-finished", the exit
// request of a "quit". It waits on no health probe: "status" follows from a task, and not at
// all when no task can be spawned.
void abandon_op(App& app, const std::string& operation, const std::string& source,
                const std::string& error);

// The start-up task: learns mvctl's version for telemetry, then reports "app_launch".
void report_startup(App& app);

}  // namespace morvane
