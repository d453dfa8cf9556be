#include "server/lifecycle_ops.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "mvctl/envelope.h"
#include "server/install_marker.h"
#include "server/mvctl_version_cache.h"
#include "server/settings_file.h"
#include "server/status.h"
#include "standin_lifecycle.h"

namespace morvane {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class LifecycleOps : public testing::StandinLifecycle {
 protected:
  // As trigger_action leaves it: the operation claimed.
  void run(const std::string& operation, const std::string& source = "panel") {
    app.state().current_op.set(operation);
    run_op(app, operation, source);
  }
};

struct Row {
  std::string operation;
  std::string word;               // the mvctl command word the scenario matches
  std::vector<std::string> tail;  // the vector after [word, "--dir", D] or as given
  bool starts;                    // pending_start set on success; else cleared
};

TEST_F(LifecycleOps, EachRowRunsItsVectorAndUpdatesTheState) {
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  migrate_from_slot().set("/elsewhere/source");
  const std::string d = desktop_text();
  const Row rows[] = {
      {"start", "start", {"start", "--dir", d}, true},
      {"stop", "stop", {"stop", "--dir", d}, false},
      {"quit", "stop", {"stop", "--dir", d}, false},
      {"restart", "restart", {"restart", "--dir", d}, true},
      {"upgrade", "upgrade", {"upgrade", "--dir", d, "--yes", "--verbose"}, true},
      {"migrate",
       "migrate",
       {"migrate", "--from", "/elsewhere/source", "--to", d, "--yes", "--verbose"},
       true},
  };
  const Clock::time_point earlier = Clock::now() - std::chrono::seconds(1);
  for (const Row& row : rows) {
    for (const bool succeed : {true, false}) {
      SCOPED_TRACE(row.operation + (succeed ? " succeeding" : " failing"));
      script({succeed ? ok_call({row.word}) : refused_call({row.word}, "no " + row.word)});
      forget_calls();
      const size_t events_before = app.events().size();
      const size_t exits_before = app.exit_requests().size();
      app.state().pending_start.set(earlier);
      app.state().last_error.set(std::nullopt);
      app.state().shutdown_handled = false;

      run(row.operation);

      json expected_argv = row.tail;
      expected_argv.push_back("--output");
      expected_argv.push_back("json");
      EXPECT_EQ(argvs(), std::vector<json>{expected_argv});
      const auto events = app.events();
      ASSERT_EQ(events.size(), events_before + (succeed ? 3 : 2));
      if (succeed) {
        EXPECT_EQ(events[events_before].event, "mvctl-log");
        EXPECT_EQ(events[events_before].payload["op"], row.operation);
      }
      EXPECT_EQ(app.state().current_op.get(), std::nullopt);
      const auto pending = app.state().pending_start.get();
      if (!succeed) {
        EXPECT_EQ(app.state().last_error.get(), "no " + row.word);
        EXPECT_EQ(pending, earlier);
      } else {
        EXPECT_EQ(app.state().last_error.get(), std::nullopt);
        if (row.starts) {
          EXPECT_TRUE(pending && *pending > earlier);
        } else {
          EXPECT_EQ(pending, std::nullopt);
        }
      }
      EXPECT_EQ(app.state().shutdown_handled.load(), succeed && row.operation == "quit");
      const auto exits = app.exit_requests();
      EXPECT_EQ(std::vector<int>(exits.begin() + exits_before, exits.end()),
                row.operation == "quit" ? std::vector<int>{0} : std::vector<int>{});
      const auto& finished = events[events.size() - 2];
      EXPECT_EQ(finished.event, "op-finished");
      EXPECT_EQ(finished.payload, json({{"error", succeed ? json(nullptr) : json("no " + row.word)},
                                        {"ok", succeed},
                                        {"op", row.operation}}));
      EXPECT_EQ(events.back().event, "status");
    }
  }
}

// Sees the slot at the moment each event is emitted.
class SnoopingApp : public testing::FakeApp {
 public:
  void emit(const std::string& event, const nlohmann::ordered_json& payload) override {
    if (event != "mvctl-log") busy_at_emit.push_back(state().current_op.get().has_value());
    FakeApp::emit(event, payload);
  }
  std::vector<bool> busy_at_emit;
};

TEST_F(LifecycleOps, OpFinishedThenStatusOnceTheSlotIsFree) {
  SnoopingApp snooping;
  snooping.set_sidecar(&sandbox.service);
  script({refused_call({"start"}, "no instance")});
  snooping.state().current_op.set("start");
  run_op(snooping, "start", "panel");

  const auto events = snooping.events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "op-finished");
  EXPECT_EQ(events[0].payload.dump(), R"({"error":"no instance","ok":false,"op":"start"})");
  EXPECT_EQ(events[1].event, "status");
  EXPECT_EQ(events[1].payload["phase"], "not_installed");  // the idle phase, not "starting"
  EXPECT_EQ(events[1].payload["last_error"], "no instance");
  EXPECT_EQ(snooping.busy_at_emit, (std::vector<bool>{false, false}));
}

// The page polls while the operation ends: its status is computed beside the one the
// operation sends, and its health probe reaches the server first.
class PollingApp : public testing::FakeApp {
 public:
  void emit(const std::string& event, const nlohmann::ordered_json& payload) override {
    FakeApp::emit(event, payload);
    if (event != "op-finished") return;
    poll = std::async(std::launch::async, [this] { return compute_status(*this).phase; });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::future<std::string> poll;
};

// A server that answers one health probe at a time, each after 1.5 seconds: of two probes
// sent together the second waits past its time-out. The poll's healthy answer then ends
// the pending start while the operation's own probe fails; the operation's status must
// not call the server stopped.
TEST_F(LifecycleOps, AStatusBesideAPollThatSawTheServerHealthyIsNotStopped) {
  std::mutex one_at_a_time;
  testing::RecordingHttpServer::Options slow;
  slow.respond = [&](const testing::RecordedRequest&) {
    std::lock_guard lock(one_at_a_time);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return testing::HttpAnswer{200, "ok"};
  };
  testing::RecordingHttpServer server(slow);
  testing::write_instance_record(desktop(), static_cast<uint16_t>(server.port()));
  PollingApp polling;
  polling.set_sidecar(&sandbox.service);
  script({ok_call({"start"})});
  polling.state().current_op.set("start");
  run_op(polling, "start", "panel");

  EXPECT_EQ(polling.poll.get(), "running");
  EXPECT_EQ(polling.events_named("status").back().payload["phase"], "starting");
}

TEST_F(LifecycleOps, UnknownOperationFailsWithoutRunningMvctl) {
  run("reticulate");
  EXPECT_TRUE(sandbox.calls().empty());
  EXPECT_EQ(app.state().last_error.get(), "unknown operation reticulate");
  EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(event_names(), (std::vector<std::string>{"op-finished", "status"}));
}

// A settings file that no reader can take (a number beyond double range) counts as the
// defaults: the operation runs and frees the slot instead of leaving it busy.
TEST_F(LifecycleOps, AnUnreadableSettingsFileStillRunsTheOperation) {
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  testing::write_test_file(*settings_file_path(app), R"({"env":[],"pass_system_proxy":1e400})");
  script({ok_call({"start"})});
  run("start");
  EXPECT_EQ(argvs().size(), 1u);
  EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(app.events_named("op-finished").back().payload["ok"], true);
}

TEST_F(LifecycleOps, FailedQuitStillExitsWithZero) {
  script({refused_call({"stop"}, "stop failed")});
  run("quit");
  EXPECT_EQ(app.exit_requests(), std::vector<int>{0});
  EXPECT_FALSE(app.state().shutdown_handled.load());
  EXPECT_EQ(app.state().last_error.get(), "stop failed");
}

TEST_F(LifecycleOps, SuccessfulStopEndsAPendingStart) {
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  script({ok_call({"stop"})});
  app.state().pending_start.set(Clock::now());
  run("stop");
  EXPECT_EQ(app.events_named("status").back().payload["phase"], "stopped");
}

TEST_F(LifecycleOps, MigrateWithoutSourceFailsBeforeAnyRun) {
  capture_telemetry();
  migrate_driver_slot().set("my-docker-box");
  run("migrate", "dialog");
  EXPECT_TRUE(sandbox.calls().empty());
  EXPECT_EQ(app.state().last_error.get(), "no source instance selected");
  EXPECT_EQ(migrate_driver_slot().get(), std::nullopt);  // taken by the report
  const json event = telemetry_events(1).at(0);
  EXPECT_EQ(event["operation"], "migrate");
  EXPECT_EQ(event["outcome"], "error");
  EXPECT_EQ(event["error"], "no source instance selected");
  EXPECT_EQ(event["features"]["source"], "dialog");
  EXPECT_EQ(event["features"]["migrate_from_driver"], "docker");
}

TEST_F(LifecycleOps, MigrateKeepsItsSourceAndPassesAnEmptyOneUnchanged) {
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  migrate_from_slot().set("");
  script({ok_call({"migrate"})});
  run("migrate");
  EXPECT_EQ(argvs().at(0), json({"migrate", "--from", "", "--to", desktop_text(), "--yes",
                                 "--verbose", "--output", "json"}));
  EXPECT_EQ(migrate_from_slot().get(), "");
}

TEST_F(LifecycleOps, MigrateInstallsTheDesktopInstanceFirstWhenItHasNoRecord) {
  migrate_from_slot().set("/src");
  script({ok_call({"list"}, {{"instances", json::array()}}), ok_call({"install"}),
          ok_call({"autostart"}), ok_call({"start"}), ok_call({"migrate"})});
  run("migrate");
  std::vector<std::string> words;
  for (const auto& argv : argvs()) words.push_back(argv[0]);
  EXPECT_EQ(words, (std::vector<std::string>{"list", "install", "autostart", "start", "migrate"}));
  EXPECT_EQ(log_ops(),
            (std::vector<std::string>{"list", "install", "install", "install", "migrate"}));
  EXPECT_EQ(app.state().last_error.get(), std::nullopt);

  // An install that fails ends the migration with its text.
  forget_calls();
  script({ok_call({"list"}, nullptr), refused_call({"install"}, "disk full")});
  run("migrate");
  words.clear();
  for (const auto& argv : argvs()) words.push_back(argv[0]);
  EXPECT_EQ(words, (std::vector<std::string>{"list", "install"}));
  EXPECT_EQ(app.state().last_error.get(), "disk full");
}

TEST_F(LifecycleOps, TelemetryReportsSourceDurationAndTheFailedStepOfThisRunOnly) {
  capture_telemetry();
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  script({ok_call({"start"})});
  run("start", "tray");
  // A step left behind by an earlier run is not this operation's.
  failed_step_slot().set("stale_step");
  script({refused_call({"restart"}, "no restart")});
  run("restart", "panel");
  script({refused_call({"upgrade"}, "no wheel", "download")});
  run("upgrade", "panel");

  auto events = telemetry_events(3);
  ASSERT_EQ(events.size(), 3u);
  std::map<std::string, json> by_operation;
  for (auto& event : events) by_operation[event["operation"]] = event;
  const json start = by_operation["start"];
  EXPECT_EQ(start["outcome"], "ok");
  EXPECT_EQ(start["error"], "");
  EXPECT_EQ(start["features"]["source"], "tray");
  EXPECT_TRUE(start["duration_ms"].is_number_unsigned());
  EXPECT_FALSE(start["features"].contains("migrate_from_driver"));
  const json restart = by_operation["restart"];
  EXPECT_EQ(restart["outcome"], "error");
  EXPECT_EQ(restart["error"], "no restart");
  EXPECT_FALSE(restart["features"].contains("failed_step"));
  const json upgrade = by_operation["upgrade"];
  EXPECT_EQ(upgrade["features"]["failed_step"], "download");
  EXPECT_EQ(take_failed_step(), std::nullopt);
}

TEST_F(LifecycleOps, StartupReportKeepsTheFirstTextVersionOnly) {
  capture_telemetry();
  script({refused_call({"version"}, "broken")});
  report_startup(app);
  EXPECT_EQ(mvctl_version(), std::nullopt);
  script({ok_call({"version"}, {{"version", 3}})});
  report_startup(app);
  EXPECT_EQ(mvctl_version(), std::nullopt);
  script({ok_call({"version"}, {{"version", "0.9.3"}})});
  report_startup(app);
  EXPECT_EQ(mvctl_version(), "0.9.3");
  script({ok_call({"version"}, {{"version", "1.0.0"}})});
  report_startup(app);
  EXPECT_EQ(mvctl_version(), "0.9.3");

  EXPECT_EQ(argvs().at(0), json({"version", "--output", "json"}));
  EXPECT_EQ(log_ops().at(0), "version");
  const auto events = telemetry_events(4);
  ASSERT_EQ(events.size(), 4u);
  for (const auto& event : events) {
    EXPECT_EQ(event["operation"], "app_launch");
    EXPECT_EQ(event["outcome"], "ok");
    EXPECT_EQ(event["duration_ms"], 0);
    EXPECT_EQ(event["features"]["source"], "startup");
  }
}

}  // namespace
}  // namespace morvane
