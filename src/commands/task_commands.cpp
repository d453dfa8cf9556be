// Entries of the commands that run as tasks: each reads its arguments inside its task.

#include "commands/command_entries.h"
#include "dashboard/dashboard_command.h"
#include "server/mvctl_queries.h"
#include "server/settings_editor.h"
#include "server/tools_cache.h"

namespace morvane {
namespace {

// The shapes record_list checks each element against. A ConfigChange needs a text key and a value
// of any JSON type; an EnvVar needs two texts. The fields come back in this order, which the reads
// of indices 0 and 1 below rely on.
const RecordShape kConfigChangeShape{
    "ConfigChange",
    {{"key", RecordShape::FieldKind::Text}, {"value", RecordShape::FieldKind::AnyJson}}};
const RecordShape kEnvVarShape{
    "EnvVar", {{"name", RecordShape::FieldKind::Text}, {"value", RecordShape::FieldKind::Text}}};

}  // namespace

Result<IpcValue> cmd_save_settings(App& app, const CommandArgs& args) {
  // All four arguments are checked before save_settings is called, so a bad later argument leaves
  // both the configuration and the environment untouched.
  auto changes = args.record_list("changes", kConfigChangeShape);
  if (!changes) return fail(changes.error());
  auto env = args.record_list("env", kEnvVarShape);
  if (!env) return fail(env.error());
  auto pass_system_proxy = args.optional_flag("passSystemProxy");
  if (!pass_system_proxy) return fail(pass_system_proxy.error());
  auto restart = args.flag("restart");
  if (!restart) return fail(restart.error());
  std::vector<ConfigChange> config_changes;
  for (auto& fields : *changes) {
    // The key was checked as text by its shape, so get<std::string> matches it. The value may be
    // any JSON, so it is moved as it stands.
    config_changes.push_back({fields[0].get<std::string>(), std::move(fields[1])});
  }
  std::vector<EnvVar> env_vars;
  for (const auto& fields : *env) {
    env_vars.push_back({fields[0].get<std::string>(), fields[1].get<std::string>()});
  }
  // An absent passSystemProxy is passed on as an empty optional, not as true or false.
  auto reply = save_settings(app, config_changes, env_vars, *pass_system_proxy, *restart);
  if (!reply) return fail(reply.error());
  return serialize_save_settings_reply(*reply);
}

Result<IpcValue> cmd_check_update(App& app, const CommandArgs&) {
  auto check = check_update(app);
  if (!check) return fail(check.error());
  return serialize_update_check(*check);
}

Result<IpcValue> cmd_migrate_plan(App& app, const CommandArgs& args) {
  auto from = args.text("from");
  if (!from) return fail(from.error());
  auto plan = migrate_plan(app, *from);
  if (!plan) return fail(plan.error());
  return IpcValue(*plan);
}

Result<IpcValue> cmd_list_instances(App& app, const CommandArgs&) {
  auto instances = list_instances(app);
  if (!instances) return fail(instances.error());
  return IpcValue(*instances);
}

Result<IpcValue> cmd_download_bytes(App& app, const CommandArgs&) {
  // There is no error path here: the returned value is sent as it is.
  return IpcValue(download_bytes(app));
}

Result<IpcValue> cmd_open_dashboard(App& app, const CommandArgs& args) {
  auto source = args.optional_text("source");
  if (!source) return fail(source.error());
  // open_dashboard already builds the reply, null or the error text, so it is returned directly.
  return open_dashboard(app, std::move(*source));
}

}  // namespace morvane
