#include "server/lifecycle_ops.h"

#include <chrono>
#include <exception>
#include <optional>

#include <fmt/format.h>

#include "app/app.h"
#include "mvctl/envelope.h"
#include "mvctl/streaming_runner.h"
#include "server/deployment.h"
#include "server/home.h"
#include "server/install_flow.h"
#include "server/migrate_slots.h"
#include "server/mvctl_version_cache.h"
#include "server/status.h"
#include "telemetry/telemetry.h"
#include "util/guarded.h"
#include "util/result.h"

namespace morvane {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUnknownFault = "unknown failure";

Result<void> run_streaming(App& app, const std::string& runner_op, std::vector<std::string> args) {
  auto result = run_mvctl_streaming(app, runner_op, std::move(args));
  if (!result) return fail(result.error());
  return {};
}

// Migrates from the selected instance, installing the desktop instance first when it has
// no record yet (or its install never finished).
Result<void> migrate(App& app) {
  const std::optional<std::string> from = migrate_from_slot().get();
  if (!from) return fail(kNoMigrationSource);
  const std::filesystem::path dir = desktop_instance_dir();
  if (!read_deployment(dir)) {
    if (auto installed = install_and_start(app); !installed) return installed;
  }
  return run_streaming(app, "migrate",
                       {"migrate", "--from", *from, "--to", dir.string(), "--yes", "--verbose"});
}

Result<void> carry_out(App& app, const std::string& operation) {
  if (operation == "start" || operation == "stop" || operation == "restart") {
    return run_streaming(app, operation, mvctl_args(operation));
  }
  if (operation == "quit") return run_streaming(app, "quit", mvctl_args("stop"));
  if (operation == "upgrade") {
    std::vector<std::string> args = mvctl_args("upgrade");
    args.insert(args.end(), {"--yes", "--verbose"});
    return run_streaming(app, "upgrade", std::move(args));
  }
  if (operation == "install") return install_and_start(app);
  if (operation == "migrate") return migrate(app);
  return fail(fmt::format("unknown operation {}", operation));
}

void report(App& app, const std::string& operation, const std::string& source,
            Clock::time_point started, const Result<void>& outcome) {
  LifecycleRun run{operation, source, started};
  if (operation == "migrate") run.migrate_driver = migrate_driver_slot().take();
  if (!outcome) {
    run.error = outcome.error();
    run.failed_step = take_failed_step();
  }
  track(app, lifecycle_event(std::move(run)));
}

// Each slot alone; current_op last, so that the next operation can be accepted only once
// this one's outcome is in place.
void record_outcome(AppState& state, const std::string& operation, const Result<void>& outcome) {
  if (!outcome) {
    state.last_error.set(outcome.error());
  } else if (starts_server(operation)) {
    state.pending_start.set(Clock::now());
  } else if (operation == "stop" || operation == "quit") {
    state.pending_start.set(std::nullopt);
    if (operation == "quit") state.shutdown_handled.exchange(true);
  }
  state.current_op.set(std::nullopt);
}

// Reports and records the outcome, then tells the page that the operation ended.
void conclude(App& app, const std::string& operation, const std::string& source,
              Clock::time_point started, const Result<void>& outcome) {
  // Telemetry is best effort; the outcome must still be recorded.
  run_guarded("the telemetry of an operation",
              [&] { report(app, operation, source, started, outcome); });
  record_outcome(app.state(), operation, outcome);
  app.emit("op-finished",
           {{"error", outcome ? nlohmann::json(nullptr) : text_to_json(outcome.error())},
            {"ok", outcome.has_value()},
            {"op", text_to_json(operation)}});
}

// The status after the operation, then a "quit" ends the launcher whatever it gave.
void finish(App& app, const std::string& operation, const std::string& source,
            Clock::time_point started, const Result<void>& outcome) {
  conclude(app, operation, source, started, outcome);
  emit_status(app, compute_status(app));
  if (operation == "quit") app.request_exit(0);
}

}  // namespace

bool starts_server(const std::string& operation) {
  return operation == "start" || operation == "install" || operation == "restart" ||
         operation == "upgrade" || operation == "migrate";
}

void run_op(App& app, const std::string& operation, const std::string& source) {
  const Clock::time_point started = Clock::now();
  // A step left by an earlier run must not be reported as this operation's.
  (void)take_failed_step();
  Result<void> outcome;
  // A fault inside the operation (no thread to be had, no memory) is its failure: the
  // slot must come free whatever happened.
  try {
    outcome = carry_out(app, operation);
  } catch (const std::exception& fault) {
    outcome = fail(fault.what());
  } catch (...) {
    outcome = fail(kUnknownFault);
  }
  finish(app, operation, source, started, outcome);
}

void abandon_op(App& app, const std::string& operation, const std::string& source,
                const std::string& error) {
  (void)take_failed_step();
  conclude(app, operation, source, Clock::now(), fail(error));
  // The caller may be the GTK thread (the tray's quit): the status and its health probe
  // go to a task. With no task to be had either, the page's next poll brings the status.
  try {
    app.spawn([&app] { emit_status(app, compute_status(app)); });
  } catch (const std::exception&) {
  }
  if (operation == "quit") app.request_exit(0);
}

void report_startup(App& app) {
  if (auto data = run_mvctl_streaming(app, "version", {"version"})) {
    if (data->is_object()) {
      if (auto version = data->find("version"); version != data->end() && version->is_string()) {
        set_mvctl_version(version->get<std::string>());
      }
    }
  }
  track(app, app_launch_event());
}

}  // namespace morvane
