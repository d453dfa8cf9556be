// Entries of the commands answered inline from files and the system opener.

#include "commands/command_entries.h"
#include "commands/command_table.h"

namespace morvane {

Result<IpcValue> cmd_log_tail(App&, const CommandArgs& args) {
  auto lines = args.optional_count("lines");
  if (!lines) return fail(lines.error());
  // Body: the last lines->value_or(200) lines of the server log, as text.
  return not_available_yet("log_tail");
}

Result<IpcValue> cmd_open_link(App&, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return fail(url.error());
  // Body: open *url when the link allow-list (config/app_config.h) allows it.
  return not_available_yet("open_link");
}

Result<IpcValue> cmd_open_cloud(App&, const CommandArgs& args) {
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  // Body: open_cloud_link(app, *source).
  return not_available_yet("open_cloud");
}

Result<IpcValue> cmd_open_folder(App&, const CommandArgs& args) {
  auto kind = args.text("kind");
  if (!kind) return fail(kind.error());
  // Body: open the logs, data or instance folder for *kind.
  return not_available_yet("open_folder");
}

Result<IpcValue> cmd_open_config_file(App&, const CommandArgs&) {
  return not_available_yet("open_config_file");
}

Result<IpcValue> cmd_open_in_browser(App&, const CommandArgs& args) {
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  // Body: open the server's endpoint, reporting source->value_or("panel").
  return not_available_yet("open_in_browser");
}

Result<IpcValue> cmd_get_settings(App&, const CommandArgs&) {
  // Body: the SettingsSnapshot record.
  return not_available_yet("get_settings");
}

}  // namespace morvane
