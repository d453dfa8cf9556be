/*
 * Runs mvctl through the sidecar service and waits for its envelope. run_mvctl_streaming builds
 * the environment from the settings and the language slot, then spawns the resolved program. For
 * recorded operations it stores the child in sidecar_child_pid. Standard-error lines go out as
 * "mvctl-log" events while standard output is collected. The output, exit code and tail finally go
 * to parse_envelope.
 */
#include "mvctl/streaming_runner.h"

#include <fmt/format.h>

#include "app/app.h"
#include "mvctl/envelope.h"
#include "mvctl/mvctl_env.h"
#include "mvctl/mvctl_slots.h"
#include "mvctl/progress_lines.h"
#include "platform/sidecar.h"
#include "server/home.h"

namespace morvane {
namespace {

bool recorded_operation(const std::string& op) {
  // Operations named here are never stored, so the exit step cannot kill them.
  return op != "list" && op != "version" && op != "check_update" && op != "migrate_plan";
}

}  // namespace

std::vector<std::string> mvctl_args(const std::string& word) {
  // native() passes the path's own bytes, with no conversion.
  return {word, "--dir", desktop_instance_dir().native()};
}

Result<std::filesystem::path> mvctl_sidecar_path(App& app) {
  return app.sidecar().resolve("mvctl");
}

Result<nlohmann::json> run_mvctl_streaming(App& app, const std::string& op,
                                           std::vector<std::string> args) {
  args.push_back("--output");
  args.push_back("json");

  const DesktopSettings first = load_settings(app);
  const auto user_env = load_settings(app).env;
  EnvPairs env = build_mvctl_env(first.pass_system_proxy, read_system_proxy, user_env,
                                 mvctl_language_slot().get());

  auto program = mvctl_sidecar_path(app);
  if (!program) return fail(fmt::format("mvctl is missing from this build: {}", program.error()));

  auto child = app.sidecar().spawn({*program, std::move(args), std::move(env)});
  if (!child) return fail(fmt::format("failed to run mvctl: {}", child.error()));

  // Fake services start no real process: there is nothing the exit step could kill then.
  std::shared_ptr<ChildProcess> recorded;
  if (recorded_operation(op)) {
    recorded = (*child)->process();
    if (recorded) sidecar_child_pid().set(recorded);
  }

  std::string output;
  ProgressLines progress;
  std::optional<int> exit_code;
  // The loop ends only when next() yields nothing. Standard output is only concatenated here, so
  // the envelope is parsed once, whole.
  while (auto event = (*child)->next()) {
    switch (event->kind) {
      case SidecarEvent::Kind::Stdout:
        output += event->data;
        break;
      case SidecarEvent::Kind::Stderr:
        for (auto& line : progress.take(event->data)) {
          app.emit("mvctl-log", {{"line", std::move(line)}, {"op", op}});
        }
        break;
      case SidecarEvent::Kind::Error:
        progress.keep_error(event->data);
        break;
      case SidecarEvent::Kind::Terminated:
        // If no Terminated event arrives, exit_code stays empty and a failure text shows the code
        // as "?".
        exit_code = event->exit_code;
        break;
    }
  }
  if (recorded) {
    // Clear only our own record: a later run's child is never forgotten by this one.
    sidecar_child_pid().with([&](std::shared_ptr<ChildProcess>& slot) {
      // Pointer equality: the slot is cleared only when it still holds this run's child.
      if (slot == recorded) slot.reset();
    });
  }
  return parse_envelope(output, exit_code, progress.tail());
}

}  // namespace morvane
