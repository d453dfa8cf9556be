#include "mvctl/sync_runner.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "mvctl/mvctl_slots.h"
#include "server/home.h"
#include "server/settings_file.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

using nlohmann::json;

class SyncRunner : public ::testing::Test {
 protected:
  testing::StandinSandbox sandbox;
  void play(const json& steps, int exit = 0) {
    sandbox.script(json::array({{{"steps", steps}, {"exit", exit}}}), {"USER_A"});
  }
};

TEST_F(SyncRunner, DecidesByTheEnvelopeOrTheExitCode) {
  play({{{"stdout", R"({"ok":true,"data":{"x":1}})"}}});
  EXPECT_TRUE(run_mvctl(sandbox.app, {"stop"}, 10));
  play({{{"stdout", R"({"ok":false,"error":{"message":"still running"}})"}}});
  EXPECT_EQ(run_mvctl(sandbox.app, {"stop"}, 10), fail("still running"));
  play({}, 0);
  EXPECT_TRUE(run_mvctl(sandbox.app, {"stop"}, 10));
  // Standard error is never kept here.
  play({{{"stderr", "why\n"}}}, 3);
  EXPECT_EQ(run_mvctl(sandbox.app, {"stop"}, 10), fail("mvctl exited with code 3: "));
}

TEST_F(SyncRunner, RunsInTheLaunchersOwnEnvironmentOnly) {
  ASSERT_TRUE(store_settings(sandbox.app, {{{"USER_A", "1"}}, false}));
  mvctl_language_slot().set("zh");
  play({});
  EXPECT_TRUE(run_mvctl(sandbox.app, {"autostart", "disable"}, 10));
  mvctl_language_slot().set("");
  auto calls = sandbox.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["argv"], json({"autostart", "disable", "--dir",
                                    desktop_instance_dir().string(), "--output", "json"}));
  EXPECT_EQ(calls[0]["env"], json::object());
  EXPECT_EQ(calls[0]["stdin"], "null");
}

TEST_F(SyncRunner, KillsMvctlAtTheTimeOut) {
  play({{{"sleep_ms", 30000}}});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_mvctl(sandbox.app, {"stop"}, 1), fail("mvctl stop timed out"));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::seconds(1));
  EXPECT_LT(took, std::chrono::seconds(5));
  auto calls = sandbox.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(kill(calls[0]["pid"].get<int>(), 0), 0);  // gone, and reaped
}

TEST_F(SyncRunner, OutputLargerThanAPipeBufferDoesNotStallMvctl) {
  play({{{"stdout", R"({"ok":false,"error":{"message":")"}},
        {{"stdout_fill", 1 << 20}},
        {{"stdout", R"("}})"}}});
  auto result = run_mvctl(sandbox.app, {"stop"}, 20);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), std::string(1 << 20, 'x'));
}

TEST_F(SyncRunner, AMissingProgramIsReported) {
  testing::TempDir empty;
  ProcessSidecarService elsewhere(empty.path());
  sandbox.app.set_sidecar(&elsewhere);
  EXPECT_EQ(run_mvctl(sandbox.app, {"stop"}, 1),
            fail("failed to run mvctl: No such file or directory"));
}

}  // namespace
}  // namespace morvane
