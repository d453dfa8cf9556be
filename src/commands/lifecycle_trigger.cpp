/*
 * Starts lifecycle operations in the background behind a single busy marker. trigger_action claims
 * state.current_op, clears last_error and hands the work to a spawned run_op task. The upgrade and
 * migrate commands only forward to it, and migrate fills its slots first.
 */
#include "commands/lifecycle_trigger.h"

#include <exception>

#include <fmt/format.h>

#include "server/lifecycle_ops.h"
#include "server/migrate_slots.h"

namespace morvane {

Result<void> trigger_action(App& app, const std::string& operation, const std::string& source) {
  AppState& state = app.state();
  const std::optional<std::string> running =
      state.current_op.with([&](std::optional<std::string>& current) {
        if (current) return current;
        current = operation;
        return std::optional<std::string>();
      });
  // Example: with "upgrade" running, a call for "migrate" answers "busy: upgrade" and leaves
  // current_op unchanged.
  if (running) return fail(fmt::format("busy: {}", *running));
  state.last_error.set(std::nullopt);
  try {
    // operation and source are captured by value because the task runs after this call returns,
    // when the referenced strings may be gone.
    app.spawn([&app, operation, source] { run_op(app, operation, source); });
  } catch (const std::exception& fault) {
    // No task: the operation ends here as a failed one, so the slot comes free.
    abandon_op(app, operation, source, fault.what());
    return fail(fault.what());
  }
  return {};
}

Result<void> upgrade_command(App& app) { return trigger_action(app, "upgrade", "panel"); }

Result<void> migrate_command(App& app, std::string from, std::optional<std::string> driver,
                             std::optional<std::string> source) {
  migrate_from_slot().set(std::move(from));
  migrate_driver_slot().set(std::move(driver));
  return trigger_action(app, "migrate", source.value_or("panel"));
}

}  // namespace morvane
