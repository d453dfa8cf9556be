#pragma once
// The entry of every IPC command: reads its arguments in the order of the command table,
// stops at the first argument error, then runs the command's body.

#include "commands/command_args.h"
#include "commands/dispatcher.h"

namespace morvane {

// lifecycle_commands.cpp
Result<IpcValue> cmd_start(App& app, const CommandArgs& args);
Result<IpcValue> cmd_stop(App& app, const CommandArgs& args);
Result<IpcValue> cmd_install(App& app, const CommandArgs& args);
Result<IpcValue> cmd_restart(App& app, const CommandArgs& args);
Result<IpcValue> cmd_upgrade(App& app, const CommandArgs& args);
Result<IpcValue> cmd_migrate(App& app, const CommandArgs& args);
Result<IpcValue> cmd_status(App& app, const CommandArgs& args);

// panel_commands.cpp: answered inline from files and the system opener.
Result<IpcValue> cmd_log_tail(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_link(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_cloud(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_folder(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_config_file(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_in_browser(App& app, const CommandArgs& args);
Result<IpcValue> cmd_get_settings(App& app, const CommandArgs& args);

// preference_commands.cpp: tray texts, mvctl language, sign-in cancel, telemetry switch.
Result<IpcValue> cmd_set_ui_prefs(App& app, const CommandArgs& args);
Result<IpcValue> cmd_cancel_login(App& app, const CommandArgs& args);
Result<IpcValue> cmd_get_telemetry(App& app, const CommandArgs& args);
Result<IpcValue> cmd_set_telemetry(App& app, const CommandArgs& args);

// task_commands.cpp: run as tasks (mvctl runs, a directory walk, a save, the dashboard).
Result<IpcValue> cmd_save_settings(App& app, const CommandArgs& args);
Result<IpcValue> cmd_check_update(App& app, const CommandArgs& args);
Result<IpcValue> cmd_migrate_plan(App& app, const CommandArgs& args);
Result<IpcValue> cmd_list_instances(App& app, const CommandArgs& args);
Result<IpcValue> cmd_download_bytes(App& app, const CommandArgs& args);
Result<IpcValue> cmd_open_dashboard(App& app, const CommandArgs& args);

}  // namespace morvane
