/*
 * Tests the queries that run mvctl in a task and reshape its JSON: check_update as a dry-run
 * upgrade, list_instances, migrate_plan, and download_bytes, which measures the tools cache. The
 * fixture's dispatch waits for tasks before reading the reply, because these commands answer from
 * their task. Unlike lifecycle operations, they neither claim current_op nor emit op-finished.
 */
#include "server/mvctl_queries.h"

#include <gtest/gtest.h>

#include "commands/dispatcher.h"
#include "standin_lifecycle.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class MvctlQueries : public testing::StandinLifecycle {
 protected:
  // The reply of a task command, once its task has answered.
  Result<IpcValue> dispatch(const std::string& name, const json& args = json::object()) {
    std::optional<Result<IpcValue>> reply;
    EXPECT_TRUE(dispatch_command(app, name, {args}, [&](Result<IpcValue> r) { reply = r; }));
    // The reply is set only once the task has run, so the wait has to come before it is read.
    app.wait_for_tasks();
    return reply.value_or(fail("no reply"));
  }
};

// latest_version is used if it is a string, otherwise target_version. available is true only when
// both texts are present and differ, so 4.0.2 against 4.0.1 still counts. A non-string version
// becomes null, and data that is not an object gives all nulls.
TEST(UpdateCheck, ComparesTheVersionTextsMvctlGives) {
  const struct {
    json data;
    const char* reply;
  } cases[] = {
      {{{"source_version", "4.0.1"}, {"latest_version", "4.0.2"}},
       R"({"current":"4.0.1","latest":"4.0.2","available":true})"},
      {{{"source_version", "4.0.2"}, {"latest_version", "4.0.2"}},
       R"({"current":"4.0.2","latest":"4.0.2","available":false})"},
      {{{"source_version", "4.0.2"}, {"latest_version", "4.0.1"}},
       R"({"current":"4.0.2","latest":"4.0.1","available":true})"},
      {{{"source_version", "4.0.1"}, {"target_version", "4.1.0"}},
       R"({"current":"4.0.1","latest":"4.1.0","available":true})"},
      {{{"source_version", "4.0.1"}, {"latest_version", nullptr}, {"target_version", "4.1.0"}},
       R"({"current":"4.0.1","latest":"4.1.0","available":true})"},
      {{{"latest_version", "4.0.2"}}, R"({"current":null,"latest":"4.0.2","available":false})"},
      {{{"source_version", "4.0.1"}}, R"({"current":"4.0.1","latest":null,"available":false})"},
      {{{"source_version", 4}, {"latest_version", "4"}},
       R"({"current":null,"latest":"4","available":false})"},
      {json::array({"4.0.1", "4.0.2"}), R"({"current":null,"latest":null,"available":false})"},
      {nullptr, R"({"current":null,"latest":null,"available":false})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serialize_update_check(read_update_check(c.data)).dump(), c.reply) << c.data;
  }
}

TEST_F(MvctlQueries, CheckUpdateRunsADryUpgradeAndReportsIt) {
  capture_telemetry();
  script({ok_call({"upgrade"}, {{"source_version", "4.0.1"}, {"latest_version", "4.0.2"}})});
  EXPECT_EQ(dispatch("check_update"),
            IpcValue::parse(R"({"current":"4.0.1","latest":"4.0.2","available":true})"));
  // A dry-run upgrade of the desktop directory is how the update check is done.
  EXPECT_EQ(argvs(), std::vector<json>{json(
                         {"upgrade", "--dir", desktop_text(), "--dry-run", "--output", "json"})});
  EXPECT_EQ(log_ops(), std::vector<std::string>{"check_update"});

  // The refused call's message becomes the command's error text unchanged.
  script({refused_call({"upgrade"}, "offline")});
  EXPECT_EQ(dispatch("check_update"), fail("offline"));

  const auto events = telemetry_events(2);
  ASSERT_EQ(events.size(), 2u);
  std::multiset<std::string> outcomes;
  for (const auto& event : events) {
    EXPECT_EQ(event["operation"], "check_update");
    EXPECT_EQ(event["duration_ms"], 0);
    EXPECT_EQ(event["features"]["source"], "settings");
    // An ok outcome carries an empty error, so the pairs are "ok:" and "error:offline", compared
    // as a multiset so that order does not matter.
    outcomes.insert(event["outcome"].get<std::string>() + ":" + event["error"].get<std::string>());
  }
  EXPECT_EQ(outcomes, (std::multiset<std::string>{"error:offline", "ok:"}));
}

// Only entries whose dir holds deployment.yaml, whose status is not not_installed, and which are
// not the desktop directory (even with a trailing slash) are kept, together with any extra fields.
// Of the six entries, the first and the last remain.
TEST_F(MvctlQueries, ListInstancesOffersOnlyOtherInstalledInstances) {
  const fs::path a = sandbox.root.path() / "a";
  const fs::path b = sandbox.root.path() / "b";
  testing::write_test_file(a / "deployment.yaml", "port: 1\n");
  testing::write_test_file(b / "deployment.yaml", "port: 2\n");
  testing::write_instance_record(desktop(), 5300);
  const json instances = {
      {{"name", "a"}, {"dir", a.string()}, {"status", "running"}, {"extra", {1, 2}}},
      {{"name", "gone"}, {"dir", b.string()}, {"status", "not_installed"}},
      {{"name", "nodir"}, {"status", "stopped"}},
      {{"name", "bare"}, {"dir", (sandbox.root.path() / "bare").string()}},
      {{"name", "desktop"}, {"dir", desktop_text() + "/"}},
      {{"name", "b"}, {"dir", b.string()}},
  };
  script({ok_call({"list"}, {{"instances", instances}})});
  EXPECT_EQ(dispatch("list_instances"), IpcValue(json::array({instances[0], instances[5]})));
  EXPECT_EQ(argvs().at(0), json({"list", "--output", "json"}));
  EXPECT_EQ(log_ops().at(0), "list");

  // Instances with nothing usable, or null data, give an empty list rather than an error.
  script({ok_call({"list"}, {{"instances", {{"name", "x"}}}})});
  EXPECT_EQ(dispatch("list_instances"), IpcValue(json::array()));
  script({ok_call({"list"}, nullptr)});
  EXPECT_EQ(dispatch("list_instances"), IpcValue(json::array()));
  script({refused_call({"list"}, "mvctl list failed")});
  EXPECT_EQ(dispatch("list_instances"), fail("mvctl list failed"));
}

TEST_F(MvctlQueries, MigratePlanPassesTheSourceAndTheDataThrough) {
  const json plan = {{"items", {"config", "data"}}, {"bytes", 1048576}, {"z", nullptr}};
  script({ok_call({"migrate"}, plan)});
  // An empty source is still passed as its own argument, and the plan comes back unchanged, null
  // field included.
  EXPECT_EQ(dispatch("migrate_plan", {{"from", ""}}), IpcValue(plan));
  EXPECT_EQ(argvs().at(0), json({"migrate", "--from", "", "--to", desktop_text(), "--dry-run",
                                 "--output", "json"}));
  EXPECT_EQ(log_ops().at(0), "migrate_plan");
  script({refused_call({"migrate"}, "source unreadable")});
  EXPECT_EQ(dispatch("migrate_plan", {{"from", "/x"}}), fail("source unreadable"));
}

TEST_F(MvctlQueries, QueriesRunBesideAnOperationWithoutTouchingIt) {
  // A running operation does not block a query, and the query leaves its slot untouched.
  app.state().current_op.set("install");
  script({ok_call({"list"}, {{"instances", json::array()}})});
  EXPECT_EQ(dispatch("list_instances"), IpcValue(json::array()));
  EXPECT_EQ(app.state().current_op.get(), "install");
  EXPECT_TRUE(app.events_named("op-finished").empty());
}

TEST_F(MvctlQueries, DownloadBytesMeasuresTheToolsCache) {
  // The cache directory does not exist yet, so the measure is 0; after one 4096-byte file it is
  // 4096.
  EXPECT_EQ(dispatch("download_bytes"), IpcValue(0));
  testing::write_test_file(sandbox.root.path() / "home" / "tools" / "cache" / "uv.tar",
                           std::string(4096, 'u'));
  EXPECT_EQ(dispatch("download_bytes"), IpcValue(4096));
}

}  // namespace
}  // namespace morvane
