// Entries of the lifecycle commands and of status. The lifecycle commands only take the
// current-operation slot and spawn the operation, so they answer at once.

#include "commands/command_entries.h"
#include "commands/lifecycle_trigger.h"
#include "commands/null_or_error.h"
#include "server/status.h"

namespace morvane {

Result<IpcValue> cmd_start(App& app, const CommandArgs&) {
  return null_or_error(trigger_action(app, "start", "panel"));
}

Result<IpcValue> cmd_stop(App& app, const CommandArgs&) {
  return null_or_error(trigger_action(app, "stop", "panel"));
}

Result<IpcValue> cmd_install(App& app, const CommandArgs&) {
  return null_or_error(trigger_action(app, "install", "panel"));
}

Result<IpcValue> cmd_restart(App& app, const CommandArgs&) {
  return null_or_error(trigger_action(app, "restart", "panel"));
}

Result<IpcValue> cmd_upgrade(App& app, const CommandArgs&) {
  return null_or_error(upgrade_command(app));
}

Result<IpcValue> cmd_migrate(App& app, const CommandArgs& args) {
  auto from = args.text("from");
  if (!from) return fail(from.error());
  auto driver = args.optional_text("driver");
  if (!driver) return fail(driver.error());
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  return null_or_error(
      migrate_command(app, std::move(*from), std::move(*driver), std::move(*source)));
}

Result<IpcValue> cmd_status(App& app, const CommandArgs&) {
  return serialize_status(compute_status(app));
}

}  // namespace morvane
