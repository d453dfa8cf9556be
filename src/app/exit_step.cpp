#include "app/exit_step.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "mvctl/mvctl_slots.h"
#include "mvctl/sync_runner.h"
#include "server/deployment.h"
#include "server/home.h"

namespace morvane {
namespace {

using Clock = std::chrono::steady_clock;

// The stand-in for "taskkill /T /F" on every recorded child until the runner lets go of
// it. The last killed handle is kept, so its pid cannot be recycled while it is compared.
void kill_recorded_children(const ExitStepLimits& limits) {
  const Clock::time_point deadline = Clock::now() + limits.kill_deadline;
  std::shared_ptr<ChildProcess> last_killed;
  for (;;) {
    std::shared_ptr<ChildProcess> child = sidecar_child_pid().get();
    if (!child) return;
    if (Clock::now() >= deadline) return;
    if (!last_killed || child->pid() != last_killed->pid()) {
      limits.kill_tree(*child);
      last_killed = std::move(child);
    }
    std::this_thread::sleep_for(limits.kill_pause);
  }
}

}  // namespace

void run_exit_step(App& app, const ExitStepLimits& limits) {
  if (app.state().shutdown_handled.exchange(true)) return;
  for (const std::string& label : app.window_labels()) (void)app.hide_window(label);

  kill_recorded_children(limits);

  const auto dir = desktop_instance_dir();
  if (!read_deployment_file(dir)) return;
  if (auto stopped = run_mvctl(app, {"stop"}, limits.stop_timeout_seconds); !stopped) {
    std::fputs(fmt::format("failed to stop Morvane on exit: {}\n", stopped.error()).c_str(),
               stderr);
    std::fflush(stderr);
  }
  if (install_pending(dir)) {
    (void)run_mvctl(app, {"autostart", "disable"}, limits.autostart_disable_timeout_seconds);
  }
}

}  // namespace morvane
