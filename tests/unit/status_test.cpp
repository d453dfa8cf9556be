#include "server/status.h"

#include <gtest/gtest.h>

#include "config/app_config.h"
#include "lifecycle_sandbox.h"
#include "loopback_http_server.h"
#include "recording_http_server.h"
#include "server/home.h"

namespace morvane {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::LoopbackHttpServer;

const std::string kTimeoutText =
    "Morvane did not become healthy in time. Open the logs folder to see why.";

class StatusTest : public testing::LifecycleSandbox {
 protected:
  AppState& state() { return app.state(); }
  // A clock that reads this long after the pending start.
  SteadyNow after_start(Clock::duration elapsed) {
    const Clock::time_point started = Clock::now() - 1h;
    state().pending_start.set(started);
    return [started, elapsed] { return started + elapsed; };
  }
  LoopbackHttpServer healthy{LoopbackHttpServer::raw("HTTP/1.0 200 OK\r\n\r\n")};
  LoopbackHttpServer unhealthy{LoopbackHttpServer::raw("HTTP/1.1 503 Unavailable\r\n\r\n")};
};

TEST_F(StatusTest, NotInstalledAndIdle) {
  state().last_error.set("earlier failure");
  const Status status = compute_status(app);
  EXPECT_EQ(status.phase, "not_installed");
  EXPECT_EQ(status.version, std::nullopt);
  EXPECT_EQ(status.endpoint, std::nullopt);
  EXPECT_EQ(status.instance_dir, (product_home() / "instances" / "desktop").string());
  EXPECT_EQ(status.last_error, "earlier failure");
  EXPECT_EQ(status.app_version, kAppVersion);
}

TEST_F(StatusTest, RunningOperationDecidesThePhaseWhateverTheServerSays) {
  const struct {
    const char* operation;
    const char* phase;
  } cases[] = {
      {"stop", "stopping"},         {"quit", "stopping"},      {"install", "installing"},
      {"upgrade", "upgrading"},     {"restart", "restarting"}, {"migrate", "migrating"},
      {"configure", "configuring"}, {"start", "starting"},     {"Stop", "starting"},
      {"reticulate", "starting"},   {"", "starting"},
  };
  install_desktop(healthy.port());
  const Clock::time_point pending = Clock::now();
  for (const auto& c : cases) {
    state().current_op.set(c.operation);
    state().pending_start.set(pending);
    const Status status = compute_status(app);
    EXPECT_EQ(status.phase, c.phase) << c.operation;
    EXPECT_EQ(status.version, "4.0.1");
    // A healthy answer during an operation is not used: the pending start stays.
    EXPECT_EQ(state().pending_start.get(), pending) << c.operation;
  }
  // The probe still runs while an operation runs.
  EXPECT_EQ(healthy.requests().size(), std::size(cases));
}

TEST_F(StatusTest, InstallPendingMarkerHidesTheRecord) {
  install_desktop(healthy.port());
  testing::write_install_pending_marker(instance_dir());
  EXPECT_EQ(compute_status(app).phase, "not_installed");
  state().current_op.set("install");
  const Status status = compute_status(app);
  EXPECT_EQ(status.phase, "installing");
  EXPECT_EQ(status.endpoint, std::nullopt);
  EXPECT_TRUE(healthy.requests().empty());
}

TEST_F(StatusTest, HealthyServerRunsAndClearsThePendingStart) {
  install_desktop(healthy.port(), "4.2.0");
  state().pending_start.set(Clock::now());
  const Status status = compute_status(app);
  EXPECT_EQ(status.phase, "running");
  EXPECT_EQ(status.version, "4.2.0");
  EXPECT_EQ(status.endpoint, "http://127.0.0.1:" + std::to_string(healthy.port()));
  EXPECT_EQ(state().pending_start.get(), std::nullopt);

  // With the pending start gone, an unhealthy server is stopped, not starting.
  install_desktop(unhealthy.port());
  EXPECT_EQ(compute_status(app).phase, "stopped");
}

TEST_F(StatusTest, UnhealthyWithoutPendingStartIsStoppedAndKeepsTheError) {
  install_desktop(testing::dead_loopback_port());
  state().last_error.set("mvctl exited with code 1: boom");
  const Status status = compute_status(app);
  EXPECT_EQ(status.phase, "stopped");
  EXPECT_EQ(status.last_error, "mvctl exited with code 1: boom");
}

TEST_F(StatusTest, StartTimesOutAtSixHundredWholeSeconds) {
  install_desktop(unhealthy.port());
  {
    const SteadyNow now = after_start(599s + 999ms);
    EXPECT_EQ(compute_status(app, now).phase, "starting");
    EXPECT_TRUE(state().pending_start.get().has_value());
    EXPECT_EQ(state().last_error.get(), std::nullopt);
  }
  {
    const SteadyNow now = after_start(600s);
    const Status status = compute_status(app, now);
    EXPECT_EQ(status.phase, "stopped");
    EXPECT_EQ(status.last_error, kTimeoutText);  // in the same record
    EXPECT_EQ(state().pending_start.get(), std::nullopt);
    EXPECT_EQ(state().last_error.get(), kTimeoutText);
  }
  // A second computation finds no pending start and leaves a newer error alone.
  state().last_error.set("newer");
  EXPECT_EQ(compute_status(app).phase, "stopped");
  EXPECT_EQ(state().last_error.get(), "newer");
}

TEST_F(StatusTest, ClockReadingEarlierThanThePendingStartCountsAsZero) {
  install_desktop(unhealthy.port());
  const SteadyNow now = after_start(-10min);
  EXPECT_EQ(compute_status(app, now).phase, "starting");
}

TEST_F(StatusTest, SerializesSixKeysInOrderWithNulls) {
  Status status{"not_installed",        std::nullopt, std::nullopt,
                "/h/instances/desktop", std::nullopt, "0.1.0-beta.2"};
  EXPECT_EQ(serialize_status(status).dump(),
            R"({"phase":"not_installed","version":null,"endpoint":null,)"
            R"("instance_dir":"/h/instances/desktop","last_error":null,)"
            R"("app_version":"0.1.0-beta.2"})");
  status = {"running", "4.0.1", "http://127.0.0.1:5300", "/h", "x", "0.1.0-beta.2"};
  EXPECT_EQ(serialize_status(status).dump(),
            R"({"phase":"running","version":"4.0.1","endpoint":"http://127.0.0.1:5300",)"
            R"("instance_dir":"/h","last_error":"x","app_version":"0.1.0-beta.2"})");
}

TEST_F(StatusTest, InstanceDirThatIsNotUtf8IsReportedLossily) {
  env.set("MORVANE_HOME", (root.path() / "m\xFFh").string());
  const Status status = compute_status(app);
  EXPECT_EQ(status.instance_dir,
            (root.path() / "m\xEF\xBF\xBDh" / "instances" / "desktop").string());
}

TEST_F(StatusTest, EmitStatusSendsTheRecordToEveryWebview) {
  emit_status(app, compute_status(app));
  const auto events = app.events_named("status");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "*");
  EXPECT_EQ(events[0].payload["phase"], "not_installed");
  EXPECT_EQ(events[0].payload.size(), 6u);
  // The event carries the members in the record's order, as the command's reply does.
  EXPECT_TRUE(events[0].payload_text.starts_with(R"({"phase":"not_installed","version":null,)"))
      << events[0].payload_text;
}

}  // namespace
}  // namespace morvane
