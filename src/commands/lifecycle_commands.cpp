// Entries of the lifecycle commands and of status. The lifecycle commands only take the
// current-operation slot and spawn the operation, so they answer at once.

#include "commands/command_entries.h"
#include "commands/command_table.h"
#include "server/status.h"

namespace morvane {

Result<IpcValue> cmd_start(App&, const CommandArgs&) {
  // Body: trigger_action(app, "start", "panel"), null on success.
  return not_available_yet("start");
}

Result<IpcValue> cmd_stop(App&, const CommandArgs&) {
  // Body: trigger_action(app, "stop", "panel").
  return not_available_yet("stop");
}

Result<IpcValue> cmd_install(App&, const CommandArgs&) {
  // Body: trigger_action(app, "install", "panel").
  return not_available_yet("install");
}

Result<IpcValue> cmd_restart(App&, const CommandArgs&) {
  // Body: trigger_action(app, "restart", "panel").
  return not_available_yet("restart");
}

Result<IpcValue> cmd_upgrade(App&, const CommandArgs&) {
  // Body: upgrade_command(app).
  return not_available_yet("upgrade");
}

Result<IpcValue> cmd_migrate(App&, const CommandArgs& args) {
  auto from = args.text("from");
  if (!from) return fail(from.error());
  auto driver = args.optional_text("driver");
  if (!driver) return fail(driver.error());
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  // Body: migrate_command(app, *from, *driver, source->value_or("panel")).
  return not_available_yet("migrate");
}

Result<IpcValue> cmd_status(App& app, const CommandArgs&) {
  return serialize_status(compute_status(app));
}

}  // namespace morvane
