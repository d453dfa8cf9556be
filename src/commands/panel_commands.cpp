// Entries of the commands answered inline from files and the system opener.

#include "commands/cloud_link.h"
#include "commands/command_entries.h"
#include "commands/log_tail.h"
#include "commands/null_or_error.h"
#include "commands/open_targets.h"
#include "commands/settings_snapshot.h"

namespace morvane {

// Each entry checks its arguments first and returns the argument's own error text, before any file
// or opener is touched.
Result<IpcValue> cmd_log_tail(App&, const CommandArgs& args) {
  // An absent "lines" gives an empty optional, which log_tail turns into 200 lines.
  auto lines = args.optional_count("lines");
  if (!lines) return fail(lines.error());
  return IpcValue(log_tail(*lines));
}

Result<IpcValue> cmd_open_link(App& app, const CommandArgs& args) {
  auto url = args.text("url");
  if (!url) return fail(url.error());
  // null_or_error maps the void result to null on success, or to the opener's error text.
  return null_or_error(open_link(app, *url));
}

Result<IpcValue> cmd_open_cloud(App& app, const CommandArgs& args) {
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  return null_or_error(open_cloud_link(app, std::move(*source)));
}

Result<IpcValue> cmd_open_folder(App& app, const CommandArgs& args) {
  auto kind = args.text("kind");
  if (!kind) return fail(kind.error());
  return null_or_error(open_folder(app, *kind));
}

// Takes no arguments; any that are passed are ignored.
Result<IpcValue> cmd_open_config_file(App& app, const CommandArgs&) {
  return null_or_error(open_config_file(app));
}

Result<IpcValue> cmd_open_in_browser(App& app, const CommandArgs& args) {
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  return null_or_error(open_in_browser(app, std::move(*source)));
}

Result<IpcValue> cmd_get_settings(App& app, const CommandArgs&) {
  // get_settings never fails, so there is no error branch; the default system proxy reader is
  // used.
  return serialize_settings_snapshot(get_settings(app));
}

}  // namespace morvane
