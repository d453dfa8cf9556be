/*
 * Tests how lifecycle operations are triggered from panel commands, tray items, trigger_action and
 * start-up. The app state has a single current_op slot. A trigger claims the slot before it
 * answers, clears last_error, and runs the operation in a task whose end emits "op-finished".
 * While the slot is taken, every trigger is refused with "busy: <op>" and changes nothing. The
 * tests also check that the claim holds under heavy contention, that a failed spawn or a throwing
 * sidecar frees the slot again, and that telemetry names the caller of each operation.
 */
#include "commands/lifecycle_trigger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <set>
#include <system_error>
#include <thread>

#include "app/setup.h"
#include "app/tray_handlers.h"
#include "commands/dispatcher.h"
#include "standin_lifecycle.h"

namespace morvane {
namespace {

using nlohmann::json;

class LifecycleTrigger : public testing::StandinLifecycle {
 protected:
  // Every call takes this long, so that the accepted operation is still running meanwhile.
  void slow_calls(int ms) {
    // The scripted reply {"ok":true,"data":null} comes after the sleep, so every call succeeds
    // once the delay has passed.
    script({{{"match", json::array()},
             {"steps", {{{"sleep_ms", ms}}, {{"stdout", R"({"ok":true,"data":null})"}}}}}});
  }
  // Lifecycle commands answer as soon as the operation is claimed or refused, before its task
  // runs, so the reply is expected inside dispatch_command itself and nothing waits for tasks
  // here.
  Result<IpcValue> dispatch(const std::string& name, const json& args = json::object()) {
    std::optional<Result<IpcValue>> reply;
    EXPECT_TRUE(dispatch_command(app, name, {args}, [&](Result<IpcValue> r) { reply = r; }));
    EXPECT_TRUE(reply.has_value()) << name << " answers inside the call";
    // A missing reply becomes a failure result, so the comparison fails instead of an empty
    // optional being read.
    return reply.value_or(fail("no reply"));
  }
};

TEST_F(LifecycleTrigger, RefusesWhileAnOperationRunsAndChangesNothing) {
  // A preset current_op acts as an operation already running; nothing here is scripted, so any
  // sidecar call would show up in sandbox.calls().
  app.state().current_op.set("install");
  app.state().last_error.set("kept");
  for (const char* name : {"start", "stop", "install", "restart", "upgrade"}) {
    EXPECT_EQ(dispatch(name), fail("busy: install")) << name;
  }
  EXPECT_EQ(outcome(trigger_action(app, "quit", "tray")), "busy: install");
  // Waiting for tasks first shows that no refused trigger left work behind that could change the
  // state later.
  app.wait_for_tasks();
  EXPECT_EQ(app.state().current_op.get(), "install");
  EXPECT_EQ(app.state().last_error.get(), "kept");
  EXPECT_TRUE(app.events().empty());
  EXPECT_TRUE(sandbox.calls().empty());
}

TEST_F(LifecycleTrigger, AcceptsAtOnceClearsTheErrorAndRunsTheOperation) {
  slow_calls(300);
  app.state().last_error.set("old failure");
  EXPECT_EQ(dispatch("restart"), IpcValue(nullptr));
  EXPECT_EQ(app.state().current_op.get(), "restart");  // claimed before the answer
  EXPECT_EQ(app.state().last_error.get(), std::nullopt);
  // The 300 ms call is still running, so the second restart finds the slot taken.
  EXPECT_EQ(dispatch("restart"), fail("busy: restart"));
  app.wait_for_tasks();
  EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  // Only one sidecar call was made, restart with the desktop directory and JSON output; the
  // refused trigger added none.
  EXPECT_EQ(argvs(),
            std::vector<json>{json({"restart", "--dir", desktop_text(), "--output", "json"})});
  EXPECT_EQ(app.events_named("op-finished").size(), 1u);
}

TEST_F(LifecycleTrigger, OfManySimultaneousTriggersExactlyOneIsAccepted) {
  slow_calls(2000);
  const std::vector<std::string> operations = {"start", "stop", "restart", "upgrade", "quit"};
  constexpr int kThreads = 64;
  constexpr int kTriggersEach = 200;
  // The barrier releases all 64 threads together so that their triggers race for the slot.
  std::barrier ready(kThreads);
  std::mutex mutex;
  std::vector<std::string> accepted;
  std::vector<std::string> refusals;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.arrive_and_wait();
      for (int i = 0; i < kTriggersEach; ++i) {
        // Starting at a different index per thread rotates each thread through all five
        // operations, quit included.
        const std::string& operation = operations[(t + i) % operations.size()];
        auto result = trigger_action(app, operation, "panel");
        std::lock_guard lock(mutex);
        if (result) {
          accepted.push_back(operation);
        } else {
          refusals.push_back(result.error());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // All triggers were made while the accepted operation still ran.
  EXPECT_TRUE(app.state().current_op.get().has_value());
  app.wait_for_tasks();

  ASSERT_EQ(accepted.size(), 1u);
  // 64 threads times 200 triggers makes 12800 attempts, so 12799 refusals, each naming the one
  // accepted operation.
  EXPECT_EQ(refusals.size(), kThreads * kTriggersEach - 1u);
  for (const auto& refusal : refusals) EXPECT_EQ(refusal, "busy: " + accepted[0]);
  // The 2000 ms call outlasts every trigger, so the accepted operation is the only one that
  // reached the sidecar.
  EXPECT_EQ(sandbox.calls().size(), 1u);
  EXPECT_EQ(app.events_named("op-finished").size(), 1u);
  EXPECT_EQ(app.events_named("op-finished")[0].payload["op"], accepted[0]);
}

TEST_F(LifecycleTrigger, MigrateWritesBothSlotsEvenWhenRefused) {
  app.state().current_op.set("upgrade");
  // The driver slot starts non-empty, so the check below shows that a null driver clears it.
  migrate_driver_slot().set("docker");
  // Both slots are written before the busy check refuses the command: from becomes "/old/a" and
  // the null driver empties the driver slot.
  EXPECT_EQ(dispatch("migrate", {{"from", "/old/a"}, {"driver", nullptr}}), fail("busy: upgrade"));
  EXPECT_EQ(migrate_from_slot().get(), "/old/a");
  EXPECT_EQ(migrate_driver_slot().get(), std::nullopt);

  EXPECT_EQ(dispatch("migrate", {{"from", "/old/b"}, {"driver", "native"}}), fail("busy: upgrade"));
  EXPECT_EQ(migrate_from_slot().get(), "/old/b");
  EXPECT_EQ(migrate_driver_slot().get(), "native");

  // An argument error leaves both alone.
  auto refused = dispatch("migrate", {{"from", "/old/c"}, {"driver", 5}});
  ASSERT_FALSE(refused);
  // The bad driver value was rejected before any slot was written, so "/old/b" from the earlier
  // call remains.
  EXPECT_EQ(migrate_from_slot().get(), "/old/b");
}

TEST_F(LifecycleTrigger, MigrateRunsWithItsOwnSource) {
  capture_telemetry();
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  script({ok_call({"migrate"})});
  // The driver text "Docker Desktop" differs in case from "docker", so telemetry reports "native"
  // and the driver slot ends empty, while the source slot takes "/old".
  EXPECT_EQ(outcome(migrate_command(app, "/old", "Docker Desktop", "dialog")), "ok");
  app.wait_for_tasks();
  const json event = telemetry_events(1).at(0);
  EXPECT_EQ(event["features"]["source"], "dialog");
  EXPECT_EQ(event["features"]["migrate_from_driver"], "native");  // "docker" is case-sensitive
  EXPECT_EQ(migrate_driver_slot().get(), std::nullopt);
  EXPECT_EQ(migrate_from_slot().get(), "/old");
}

// What an operation that could not run leaves behind: a free slot, its error, and the
// events of a failed operation. The status, with its health probe, came from a task, not
// from the caller's thread, which may be the GTK thread.
void expect_failed(testing::FakeApp& app, const std::string& operation, const std::string& error) {
  EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(app.state().last_error.get(), error);
  const auto finished = app.events_named("op-finished");
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].payload, json({{"error", error}, {"ok", false}, {"op", operation}}));
  const auto status = app.events_named("status");
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0].payload["last_error"], error);
  EXPECT_NE(status[0].thread, std::this_thread::get_id());
}

TEST(LifecycleTriggerFaults, AnOperationWhoseTaskCannotBeSpawnedFailsAndFreesTheSlot) {
  // The failed spawn is reported with this same error text, which expect_failed then checks.
  const std::string no_thread = testing::ThrowingSidecar::error_text();
  struct Row {
    std::string operation;
    std::vector<int> exits;  // a failed quit still ends the launcher
  };
  for (const Row& row : {Row{"start", {}}, Row{"quit", {0}}}) {
    SCOPED_TRACE(row.operation);
    testing::FakeApp app;
    // Only the first spawn fails, so the task that sends the status afterwards can still run.
    app.fail_spawns(1);
    EXPECT_EQ(trigger_action(app, row.operation, "panel"), fail(no_thread));
    app.wait_for_tasks();
    expect_failed(app, row.operation, no_thread);
    EXPECT_EQ(app.exit_requests(), row.exits);
  }
  // No task for the status either: the page's next poll brings it.
  testing::FakeApp app;
  // Every spawn fails here, so the slot is freed and op-finished is emitted without any task, and
  // no status event can be produced.
  app.fail_spawns();
  EXPECT_EQ(trigger_action(app, "start", "panel"), fail(no_thread));
  EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(app.events_named("op-finished").size(), 1u);
  EXPECT_EQ(app.events_named("status").size(), 0u);
}

TEST(LifecycleTriggerFaults, ATaskCommandWithoutATaskIsAnsweredWithTheError) {
  testing::FakeApp app;
  // With every spawn failing, a command that needs a task is answered exactly once, with the
  // message of std::errc::resource_unavailable_try_again.
  app.fail_spawns();
  std::vector<Result<IpcValue>> replies;
  EXPECT_TRUE(dispatch_command(app, "list_instances", {json::object()},
                               [&](Result<IpcValue> reply) { replies.push_back(reply); }));
  EXPECT_EQ(replies,
            std::vector<Result<IpcValue>>{
                fail(std::make_error_code(std::errc::resource_unavailable_try_again).message())});
}

TEST_F(LifecycleTrigger, AnOperationThatThrowsFailsAndTheNextOneIsAccepted) {
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  testing::ThrowingSidecar throwing;
  app.set_sidecar(&throwing);
  // The trigger is accepted before the task runs, so the exception inside the sidecar only shows
  // up in the failed-operation state checked below.
  EXPECT_EQ(outcome(trigger_action(app, "start", "panel")), "ok");
  app.wait_for_tasks();
  expect_failed(app, "start", testing::ThrowingSidecar::error_text());

  // Restoring the scripted sidecar shows that the thrown operation freed the slot: the next start
  // is accepted, clears last_error, and makes one call.
  app.set_sidecar(&sandbox.service);
  script({ok_call({"start"})});
  EXPECT_EQ(outcome(trigger_action(app, "start", "panel")), "ok");
  app.wait_for_tasks();
  EXPECT_EQ(app.state().last_error.get(), std::nullopt);
  EXPECT_EQ(argvs().size(), 1u);
}

// The telemetry of each operation names who asked for it: the panel's commands, the tray's
// items and the start-up's start of a server the user left running.
TEST_F(LifecycleTrigger, EachCallerNamesTheSourceOfItsOperation) {
  // Eight events are expected: four panel commands, two tray items, and the start plus app_launch
  // that setup_app reports as coming from start-up.
  capture_telemetry();
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  slow_calls(0);
  for (const char* command : {"start", "stop", "install", "restart"}) {
    EXPECT_EQ(dispatch(command), IpcValue(nullptr)) << command;
    // Waiting after each trigger lets the operation finish first; otherwise the next trigger would
    // be refused as busy.
    app.wait_for_tasks();
  }
  for (const char* item : {"start", "stop"}) {
    on_tray_menu_event(app, item);
    app.wait_for_tasks();
  }
  ASSERT_TRUE(setup_app(app));
  app.wait_for_tasks();

  // A multiset compares the pairs without depending on the order of the events.
  std::multiset<std::pair<std::string, std::string>> sources;
  for (const json& event : telemetry_events(8)) {
    sources.emplace(event["operation"], event["features"]["source"]);
  }
  EXPECT_EQ(sources,
            (std::multiset<std::pair<std::string, std::string>>{{"start", "panel"},
                                                                {"stop", "panel"},
                                                                {"install", "panel"},
                                                                {"restart", "panel"},
                                                                {"start", "tray"},
                                                                {"stop", "tray"},
                                                                {"start", "startup"},
                                                                {"app_launch", "startup"}}));
}

TEST_F(LifecycleTrigger, UpgradeCommandComesFromThePanel) {
  capture_telemetry();
  testing::write_instance_record(desktop(), testing::dead_loopback_port());
  script({ok_call({"upgrade"})});
  // upgrade_command takes no source argument, and its telemetry reports "panel".
  EXPECT_EQ(outcome(upgrade_command(app)), "ok");
  app.wait_for_tasks();
  const json event = telemetry_events(1).at(0);
  EXPECT_EQ(event["operation"], "upgrade");
  EXPECT_EQ(event["features"]["source"], "panel");
}

}  // namespace
}  // namespace morvane
