// The stand-in acting out a whole install, start and stop through the launcher's runner.

#include <gtest/gtest.h>

#include "mvctl/streaming_runner.h"
#include "recording_http_server.h"
#include "server/deployment.h"
#include "server/health_probe.h"
#include "server/home.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

// Runs one install, start, list and stop against a detached local server on an unused loopback
// port.
TEST(StandinActedOut, InstallsStartsAndStopsItsLocalServer) {
  testing::StandinSandbox sandbox;
  sandbox.env.unset("MVCTL_STANDIN_SCENARIO");
  const auto port = static_cast<uint16_t>(testing::dead_loopback_port());
  const auto dir = desktop_instance_dir();
  // A failed check must not leave the detached server running.
  struct StopAtEnd {
    testing::StandinSandbox& sandbox;
    ~StopAtEnd() { (void)run_mvctl_streaming(sandbox.app, "stop", mvctl_args("stop")); }
  } stop_at_end{sandbox};

  auto install = mvctl_args("install");
  for (std::string arg : {"--driver", "native", "--name", "desktop", "--yes", "--port"}) {
    install.push_back(arg);
  }
  install.push_back(std::to_string(port));
  ASSERT_TRUE(run_mvctl_streaming(sandbox.app, "install", install));
  // Install writes a deployment record in the desktop instance directory, and its port must be the
  // one passed to --port.
  auto record = read_deployment(dir);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->port, port);
  EXPECT_FALSE(sandbox.app.events_named("mvctl-log").empty());

  auto started = run_mvctl_streaming(sandbox.app, "start", mvctl_args("start"));
  ASSERT_TRUE(started) << started.error();
  // The server answers its health probe once it has started, and stops answering after stop.
  EXPECT_TRUE(probe_health(port));

  auto listed = run_mvctl_streaming(sandbox.app, "list", {"list"});
  ASSERT_TRUE(listed);
  ASSERT_EQ((*listed)["instances"].size(), 1u);
  EXPECT_EQ((*listed)["instances"][0]["status"], "running");

  EXPECT_TRUE(run_mvctl_streaming(sandbox.app, "stop", mvctl_args("stop")));
  EXPECT_FALSE(probe_health(port));
}

}  // namespace
}  // namespace morvane
