// Entries of the commands that set the page's preferences: tray texts and mvctl language,
// cancelling a sign-in, the telemetry switch.

#include "commands/command_entries.h"
#include "commands/null_or_error.h"
#include "commands/ui_prefs.h"
#include "session/sign_in_flags.h"
#include "telemetry/telemetry_enabled.h"
#include "telemetry/telemetry_state.h"

namespace morvane {

Result<IpcValue> cmd_set_ui_prefs(App& app, const CommandArgs& args) {
  auto tray_labels = args.text_map("trayLabels");
  if (!tray_labels) return fail(tray_labels.error());
  auto mvctl_language = args.text("mvctlLanguage");
  if (!mvctl_language) return fail(mvctl_language.error());
  return null_or_error(set_ui_prefs_command(app, *tray_labels, *mvctl_language));
}

Result<IpcValue> cmd_cancel_login(App&, const CommandArgs&) {
  // Seen by a running hand-off at its next poll; cleared by the next one that starts.
  sign_in_cancel_requested.store(true);
  return IpcValue(nullptr);
}

Result<IpcValue> cmd_get_telemetry(App& app, const CommandArgs&) {
  return IpcValue(telemetry_enabled(app));
}

Result<IpcValue> cmd_set_telemetry(App& app, const CommandArgs& args) {
  auto enabled = args.flag("enabled");
  if (!enabled) return fail(enabled.error());
  // The environment switch is not consulted: it only overrides what is stored.
  update_telemetry_state(app, [&](TelemetryState& state) {
    state.disabled = !*enabled;
    return true;
  });
  return IpcValue(nullptr);
}

}  // namespace morvane
