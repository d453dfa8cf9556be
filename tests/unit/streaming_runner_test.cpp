#include "mvctl/streaming_runner.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <chrono>
#include <thread>

#include "mvctl/mvctl_slots.h"
#include "server/home.h"
#include "server/settings_file.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

using nlohmann::json;

json envelope_ok(const json& data) {
  return {{"stdout", json({{"ok", true}, {"data", data}}).dump()}};
}

class StreamingRunner : public ::testing::Test {
 protected:
  testing::StandinSandbox sandbox;
  std::vector<std::string> log_lines(const std::string& op) {
    std::vector<std::string> lines;
    for (const auto& event : sandbox.app.events_named("mvctl-log")) {
      EXPECT_EQ(event.target, "*");
      if (event.payload["op"] == op) lines.push_back(event.payload["line"]);
    }
    return lines;
  }
  void TearDown() override { mvctl_language_slot().set(""); }
};

TEST_F(StreamingRunner, GivesMvctlItsArgumentsAndEnvironment) {
  sandbox.script(json::array({{{"match", {"start"}}, {"steps", {envelope_ok({{"a", 1}})}}}}),
                 {"USER_A", "USER_B"});
  ASSERT_TRUE(store_settings(sandbox.app, {{{"USER_A", "1"}, {"MVCTL_LANG", "zh"}}, false}));
  mvctl_language_slot().set("en");

  EXPECT_EQ(run_mvctl_streaming(sandbox.app, "start", mvctl_args("start")), json({{"a", 1}}));
  auto calls = sandbox.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["argv"],
            json({"start", "--dir", desktop_instance_dir().string(), "--output", "json"}));
  EXPECT_EQ(calls[0]["env"],
            json({{"MVCTL_SYSTEM_PROXY", "off"}, {"USER_A", "1"}, {"MVCTL_LANG", "en"}}));
  EXPECT_EQ(calls[0]["stdin"], "pipe");
  EXPECT_EQ(calls[0]["own_group"], true);
}

TEST_F(StreamingRunner, PassesTheInstancePathsOwnBytes) {
  sandbox.env.set("MORVANE_HOME", (sandbox.root.path() / "h\xff").string());
  sandbox.script(json::array({{{"match", {"stop"}}, {"steps", {envelope_ok(nullptr)}}}}));
  EXPECT_TRUE(run_mvctl_streaming(sandbox.app, "stop", mvctl_args("stop")));
  auto calls = sandbox.calls();
  ASSERT_EQ(calls.size(), 1u);
  std::string hex;
  const std::string dir = desktop_instance_dir().native();
  for (unsigned char c : dir) hex += fmt::format("{:02x}", c);
  EXPECT_EQ(calls[0]["argv_hex"][2], hex);
  EXPECT_NE(hex.find("ff"), std::string::npos);
}

TEST_F(StreamingRunner, ForwardsNonBlankLinesAsTheyArrive) {
  sandbox.script(json::array({{{"match", {"install"}},
                               {"steps",
                                {{{"stderr", "a\r\n\n  b  \n"}},
                                 {{"stderr_hex", "78ff0a"}},
                                 {{"stderr", "tail-without-newline"}},
                                 envelope_ok(nullptr)}}}}));
  EXPECT_TRUE(run_mvctl_streaming(sandbox.app, "install", {"install"}));
  EXPECT_EQ(log_lines("install"),
            (std::vector<std::string>{"a", "  b", "x\xEF\xBF\xBD", "tail-without-newline"}));
}

TEST_F(StreamingRunner, AFailureWithoutEnvelopeReportsTheLastTwentyLines) {
  json steps = json::array();
  for (int i = 1; i <= 25; ++i) steps.push_back({{"stderr", fmt::format("line {}\n", i)}});
  sandbox.script(json::array({{{"match", {"upgrade"}}, {"steps", steps}, {"exit", 4}}}));
  auto result = run_mvctl_streaming(sandbox.app, "upgrade", {"upgrade"});
  std::string expected = "mvctl exited with code 4: ";
  for (int i = 6; i <= 25; ++i) expected += fmt::format("{}line {}", i == 6 ? "" : "\n", i);
  EXPECT_EQ(result, fail(expected));
  EXPECT_EQ(log_lines("upgrade").size(), 25u);
}

// Replays a fixed list of events, for what the real service rarely sends (its error texts).
struct ReplayedSidecar : SidecarService {
  std::vector<SidecarEvent> events;
  Result<std::filesystem::path> resolve(const std::string&) override { return "mvctl"; }
  Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand&) override {
    struct Child : SidecarChild {
      std::vector<SidecarEvent> left;
      int pid() const override { return 1; }
      std::optional<SidecarEvent> next() override {
        if (left.empty()) return std::nullopt;
        SidecarEvent event = left.front();
        left.erase(left.begin());
        return event;
      }
    };
    auto child = std::make_unique<Child>();
    child->left = events;
    return std::unique_ptr<SidecarChild>(std::move(child));
  }
};

TEST_F(StreamingRunner, ServiceErrorsJoinTheTailWithoutPushingLinesOut) {
  using Kind = SidecarEvent::Kind;
  ReplayedSidecar replay;
  for (int i = 1; i <= 25; ++i) replay.events.push_back({Kind::Stderr, fmt::format("l{}\n", i), {}});
  replay.events.push_back({Kind::Error, "read failed", {}});
  replay.events.push_back({Kind::Stderr, "l26\n", {}});
  replay.events.push_back({Kind::Terminated, {}, std::nullopt});
  sandbox.app.set_sidecar(&replay);
  std::string expected = "mvctl exited with code ?: ";
  for (int i = 7; i <= 25; ++i) expected += fmt::format("l{}\n", i);
  expected += "read failed\nl26";
  EXPECT_EQ(run_mvctl_streaming(sandbox.app, "install", {"install"}), fail(expected));
  // No real process: nothing is recorded for the exit step to kill.
  EXPECT_EQ(sidecar_child_pid().get(), nullptr);
}

TEST_F(StreamingRunner, AnEnvelopesVerdictWinsOverTheExitCode) {
  sandbox.script(
      json::array({{{"match", {"stop"}},
                    {"steps", {{{"stdout", R"({"ok":false,"error":{"message":"port busy"}})"}}}},
                    {"exit", 0}}}));
  EXPECT_EQ(run_mvctl_streaming(sandbox.app, "stop", {"stop"}), fail("port busy"));
}

TEST_F(StreamingRunner, RecordsTheChildOfLifecycleRunsOnly) {
  sandbox.script(json::array({{{"steps", {{{"sleep_ms", 400}}, envelope_ok(nullptr)}}}}));
  for (const std::string op :
       {"install", "configure", "list", "version", "check_update", "migrate_plan"}) {
    const bool recorded = op == "install" || op == "configure";
    std::shared_ptr<ChildProcess> seen;
    std::thread watcher([&] {
      for (int i = 0; i < 30 && !seen; ++i) {
        seen = sidecar_child_pid().get();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    EXPECT_TRUE(run_mvctl_streaming(sandbox.app, op, {op}));
    watcher.join();
    EXPECT_EQ(seen != nullptr, recorded) << op;
    if (seen) {
      EXPECT_EQ(seen->pid(), sandbox.calls().back()["pid"]) << op;
    }
    EXPECT_EQ(sidecar_child_pid().get(), nullptr) << op;
  }
}

TEST_F(StreamingRunner, AMissingProgramIsReported) {
  testing::TempDir empty;
  ProcessSidecarService elsewhere(empty.path());
  sandbox.app.set_sidecar(&elsewhere);
  EXPECT_EQ(run_mvctl_streaming(sandbox.app, "start", {"start"}),
            fail("failed to run mvctl: No such file or directory"));

  struct Unresolvable : SidecarService {
    Result<std::filesystem::path> resolve(const std::string&) override { return fail("no exe"); }
    Result<std::unique_ptr<SidecarChild>> spawn(const SidecarCommand&) override {
      return fail("unused");
    }
  } unresolvable;
  sandbox.app.set_sidecar(&unresolvable);
  EXPECT_EQ(run_mvctl_streaming(sandbox.app, "start", {"start"}),
            fail("mvctl is missing from this build: no exe"));
  EXPECT_TRUE(sandbox.app.events().empty());
}

}  // namespace
}  // namespace morvane
