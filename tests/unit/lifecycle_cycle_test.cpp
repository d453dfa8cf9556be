// The whole life of the desktop instance through the launcher's core: install, start, stop,
// start, restart, upgrade and quit, run by the real sidecar service and the acted-out mvctl
// stand-in with its local server, with a fake application handle in place of the shell.

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "commands/lifecycle_trigger.h"
#include "mvctl/sync_runner.h"
#include "process_watch.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/status.h"
#include "standin_lifecycle.h"

namespace morvane {
namespace {

using nlohmann::json;

// Holds spawned tasks until released, so the phase of an accepted operation can be read
// before its task has started.
class GatedApp : public testing::FakeApp {
 public:
  void spawn(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(task));
  }
  // Starts the held tasks and waits for them (and any they spawn) to end.
  void run_held() {
    for (;;) {
      std::vector<std::function<void()>> batch;
      {
        std::lock_guard lock(mutex_);
        batch.swap(held_);
      }
      if (batch.empty()) return;
      for (auto& task : batch) FakeApp::spawn(std::move(task));
      wait_for_tasks();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> held_;
};

class LifecycleCycle : public testing::StandinLifecycle {
 protected:
  LifecycleCycle() {
    gated.set_sidecar(&sandbox.service);
    // Acted out, with short pauses between the stand-in's steps.
    sandbox.env.set("MVCTL_STANDIN_STEP_MS", "5");
    sandbox.env.unset("MVCTL_STANDIN_SCENARIO");
  }
  ~LifecycleCycle() override {
    // Never leave the stand-in's server behind, whatever failed.
    if (read_deployment_file(desktop())) (void)run_mvctl(gated, {"stop"}, 20);
  }

  // Sends the command, reads the phase while its operation is accepted but not yet running,
  // then lets it run. Returns that phase.
  std::string operate(const std::string& command) {
    std::optional<Result<IpcValue>> reply;
    EXPECT_TRUE(dispatch_command(gated, command, {json::object()},
                                 [&](Result<IpcValue> r) { reply = std::move(r); }));
    EXPECT_EQ(reply.value_or(fail("no reply")), IpcValue(nullptr)) << command;
    const std::string phase = compute_status(gated).phase;
    gated.run_held();
    return phase;
  }
  json last_status() { return gated.events_named("status").back().payload; }
  std::string last_finished() { return gated.events_named("op-finished").back().payload.dump(); }

  testing::FixedPortsLock fixed_ports;  // its server takes a port near 5300
  GatedApp gated;
};

TEST_F(LifecycleCycle, InstallStartStopRestartUpgradeQuit) {
  EXPECT_EQ(compute_status(gated).phase, "not_installed");

  EXPECT_EQ(operate("install"), "installing");
  EXPECT_EQ(last_finished(), R"({"error":null,"ok":true,"op":"install"})");
  const auto record = read_deployment(desktop());
  ASSERT_TRUE(record.has_value());
  EXPECT_FALSE(std::filesystem::exists(install_pending_path(desktop())));
  // The start of the install left a pending start that the first healthy probe ended.
  EXPECT_EQ(last_status()["phase"], "running");
  EXPECT_EQ(last_status()["version"], "4.0.1");
  EXPECT_EQ(last_status()["endpoint"], "http://127.0.0.1:" + std::to_string(record->port));
  EXPECT_EQ(gated.state().pending_start.get(), std::nullopt);
  EXPECT_TRUE(probe_health(record->port));

  EXPECT_EQ(operate("stop"), "stopping");
  EXPECT_EQ(last_status()["phase"], "stopped");
  EXPECT_FALSE(probe_health(record->port));

  EXPECT_EQ(operate("start"), "starting");
  EXPECT_EQ(last_status()["phase"], "running");

  EXPECT_EQ(operate("restart"), "restarting");
  EXPECT_EQ(last_status()["phase"], "running");

  EXPECT_EQ(operate("upgrade"), "upgrading");
  EXPECT_EQ(last_status()["phase"], "running");
  EXPECT_EQ(last_status()["version"], "4.0.2");
  EXPECT_EQ(compute_status(gated).phase, "running");

  ASSERT_EQ(outcome(trigger_action(gated, "quit", "tray")), "ok");
  EXPECT_EQ(compute_status(gated).phase, "stopping");
  gated.run_held();
  EXPECT_EQ(last_finished(), R"({"error":null,"ok":true,"op":"quit"})");
  EXPECT_EQ(last_status()["phase"], "stopped");
  EXPECT_EQ(gated.exit_requests(), std::vector<int>{0});
  EXPECT_TRUE(gated.state().shutdown_handled.load());
  EXPECT_FALSE(probe_health(record->port));

  // Every operation ended well, and the page saw each one's progress under its own name.
  for (const auto& finished : gated.events_named("op-finished")) {
    EXPECT_EQ(finished.payload["ok"], true) << finished.payload;
  }
  std::set<std::string> logged;
  for (const auto& line : gated.events_named("mvctl-log")) logged.insert(line.payload["op"]);
  EXPECT_EQ(logged,
            (std::set<std::string>{"install", "stop", "start", "restart", "upgrade", "quit"}));
  EXPECT_EQ(gated.state().last_error.get(), std::nullopt);
}

// A server that answers its health probe only 1.5 seconds after mvctl's start returned:
// every operation that starts it, and the settings save that restarts it, leave the phase
// "starting" until the server answers, then "running".
TEST_F(LifecycleCycle, ASlowStartIsStartingUntilTheServerAnswers) {
  sandbox.env.set("MVCTL_STANDIN_SLOW_START_MS", "1500");
  const auto expect_starting_then_running = [&](const std::string& what) {
    EXPECT_EQ(last_status()["phase"], "starting") << what;
    EXPECT_TRUE(testing::eventually([&] { return compute_status(gated).phase == "running"; }))
        << what;
    EXPECT_EQ(gated.state().pending_start.get(), std::nullopt) << what;
  };

  EXPECT_EQ(operate("install"), "installing");
  EXPECT_EQ(last_finished(), R"({"error":null,"ok":true,"op":"install"})");
  expect_starting_then_running("install");

  EXPECT_EQ(operate("stop"), "stopping");
  EXPECT_EQ(last_status()["phase"], "stopped");
  EXPECT_EQ(operate("start"), "starting");
  expect_starting_then_running("start");
  EXPECT_EQ(operate("restart"), "restarting");
  expect_starting_then_running("restart");

  std::optional<Result<IpcValue>> saved;
  ASSERT_TRUE(dispatch_command(
      gated, "save_settings",
      {json{{"changes", json::array()}, {"env", json::array()}, {"restart", true}}},
      [&](Result<IpcValue> reply) { saved = std::move(reply); }));
  gated.run_held();
  ASSERT_TRUE(saved && *saved) << (saved ? saved->error() : "no reply");
  EXPECT_EQ((**saved)["restarted"], true);
  expect_starting_then_running("settings save");
}

}  // namespace
}  // namespace morvane
