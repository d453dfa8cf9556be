#include "commands/dispatcher.h"

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "fake_app.h"

namespace morvane {
namespace {

using nlohmann::json;

// Collects the replies of one request; the call must be answered exactly once.
struct Replies {
  std::mutex mutex;
  std::vector<Result<IpcValue>> values;
  std::optional<std::thread::id> thread;
  IpcReply callback() {
    return [this](Result<IpcValue> value) {
      std::lock_guard lock(mutex);
      values.push_back(std::move(value));
      thread = std::this_thread::get_id();
    };
  }
};

struct Answer {
  bool handled = false;
  std::vector<Result<IpcValue>> replies;
  std::optional<std::thread::id> thread;
};

Answer call(testing::FakeApp& app, const std::string& name, IpcPayload payload) {
  Replies replies;
  Answer answer;
  answer.handled = dispatch_command(app, name, payload, replies.callback());
  app.wait_for_tasks();
  answer.replies = std::move(replies.values);
  answer.thread = replies.thread;
  return answer;
}

std::string not_available(std::string_view command) {
  return "command " + std::string(command) + " is not available yet";
}

TEST(Dispatcher, AnswersEachOfItsCommandsExactlyOnce) {
  const char* names[] = {"start",           "stop",           "install",        "restart",
                         "upgrade",         "migrate",        "status",         "log_tail",
                         "open_link",       "open_cloud",     "open_folder",    "open_config_file",
                         "open_in_browser", "get_settings",   "save_settings",  "set_ui_prefs",
                         "cancel_login",    "get_telemetry",  "set_telemetry",  "check_update",
                         "migrate_plan",    "list_instances", "download_bytes", "open_dashboard"};
  testing::FakeApp app;
  for (const char* name : names) {
    const Answer answer = call(app, name, {json::object()});
    EXPECT_TRUE(answer.handled) << name;
    EXPECT_EQ(answer.replies.size(), 1u) << name;
  }
  EXPECT_EQ(command_table().size(), std::size(names));
}

TEST(Dispatcher, LeavesOtherNamesToTheShell) {
  testing::FakeApp app;
  for (const char* name : {"Start", "START", "start ", " start", "logtail", "log-tail", "LOG_TAIL",
                           "open_dashboard\n", "", "nope", "plugin:event|listen"}) {
    const Answer answer = call(app, name, {json::object()});
    EXPECT_FALSE(answer.handled) << name;
    EXPECT_TRUE(answer.replies.empty()) << name;
  }
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(Dispatcher, TaskCommandsAnswerFromTheirTask) {
  testing::FakeApp app;
  for (const char* name : {"save_settings", "check_update", "migrate_plan", "list_instances",
                           "download_bytes", "open_dashboard"}) {
    const Answer answer = call(app, name, {json::object()});
    ASSERT_EQ(answer.replies.size(), 1u) << name;
    EXPECT_NE(answer.thread, std::this_thread::get_id()) << name;
  }
  const Answer inline_answer = call(app, "log_tail", {json::object()});
  EXPECT_EQ(inline_answer.thread, std::this_thread::get_id());
}

struct ArgCase {
  std::string command;
  IpcPayload payload;
  // Empty: the arguments are accepted and the command goes on to its body.
  std::string error;
};

IpcPayload args(std::string_view text) { return {json::parse(text)}; }

IpcPayload bytes_payload() {
  IpcPayload payload;
  payload.is_bytes = true;
  return payload;
}

TEST(Dispatcher, ReadsArgumentsByTheirKinds) {
  const std::string bytes_inner =
      "command log_tail expected a value for key lines but the IPC call used a bytes payload";
  const ArgCase cases[] = {
      // optional count
      {"log_tail", args("{}"), ""},
      {"log_tail", args(R"({"lines": null})"), ""},
      {"log_tail", args(R"({"lines": 0})"), ""},
      {"log_tail", args(R"({"lines": 18446744073709551615})"), ""},
      {"log_tail", args(R"({"lines": -1})"),
       "invalid args `lines` for command `log_tail`: invalid value: integer `-1`, expected u64"},
      {"log_tail", args(R"({"lines": 1.5})"),
       "invalid args `lines` for command `log_tail`: invalid type: floating point `1.5`, "
       "expected u64"},
      {"log_tail", args(R"({"lines": 2.0})"),
       "invalid args `lines` for command `log_tail`: invalid type: floating point `2.0`, "
       "expected u64"},
      {"log_tail", args(R"({"lines": "5"})"),
       "invalid args `lines` for command `log_tail`: invalid type: string \"5\", expected u64"},
      {"log_tail", args(R"({"Lines": -1})"), ""},  // keys are exact; this one is unknown
      {"log_tail", bytes_payload(), "invalid args `lines` for command `log_tail`: " + bytes_inner},
      {"log_tail", args("[1, 2]"), ""},  // not an object: every key is missing
      // text
      {"open_link", args("{}"),
       "invalid args `url` for command `open_link`: command open_link missing required key url"},
      {"open_link", args("null"),
       "invalid args `url` for command `open_link`: command open_link missing required key url"},
      {"open_link", args(R"({"url": null})"),
       "invalid args `url` for command `open_link`: invalid type: null, expected a string"},
      {"open_link", args(R"({"url": ["https://morvane.app"]})"),
       "invalid args `url` for command `open_link`: invalid type: sequence, expected a string"},
      {"open_link", args(R"({"url": {}})"),
       "invalid args `url` for command `open_link`: invalid type: map, expected a string"},
      {"open_folder", args(R"({"kind": ""})"), ""},
      // flag
      {"set_telemetry", args(R"({"enabled": false})"), ""},
      {"set_telemetry", args(R"({"enabled": "true"})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string \"true\", "
       "expected a boolean"},
      {"set_telemetry", args(R"({"enabled": 1})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: integer `1`, "
       "expected a boolean"},
      {"set_telemetry", args(R"({"enabled": "a\"b\\c\n\u0001é"})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string "
       "\"a\\\"b\\\\c\\n\\u{1}é\", expected a boolean"},
      // optional texts after a required one, read in order
      {"migrate", args(R"({"from": "", "driver": null, "source": null})"), ""},
      {"migrate", args(R"({"driver": 5})"),
       "invalid args `from` for command `migrate`: command migrate missing required key from"},
      {"migrate", args(R"({"from": "/old", "driver": 5})"),
       "invalid args `driver` for command `migrate`: invalid type: integer `5`, expected a string"},
      {"migrate", args(R"({"from": "/old", "source": true})"),
       "invalid args `source` for command `migrate`: invalid type: boolean `true`, expected a "
       "string"},
      {"open_dashboard", args(R"({"source": 7})"),
       "invalid args `source` for command `open_dashboard`: invalid type: integer `7`, expected a "
       "string"},
      // text map
      {"set_ui_prefs", args(R"({"trayLabels": {}, "mvctlLanguage": "zh-CN"})"), ""},
      {"set_ui_prefs", args(R"({"trayLabels": {"show": 1}, "mvctlLanguage": "zh"})"),
       "invalid args `trayLabels` for command `set_ui_prefs`: invalid type: integer `1`, expected "
       "a string"},
      {"set_ui_prefs", args(R"({"trayLabels": [], "mvctlLanguage": "zh"})"),
       "invalid args `trayLabels` for command `set_ui_prefs`: invalid type: sequence, expected a "
       "map"},
      {"set_ui_prefs", args(R"({"trayLabels": {"show": "Show"}})"),
       "invalid args `mvctlLanguage` for command `set_ui_prefs`: command set_ui_prefs missing "
       "required key mvctlLanguage"},
      // record lists and a task's arguments
      {"save_settings",
       args(R"({"changes": [{"key": "kest.enabled", "value": null}, ["proxy.http", 1]],
                "env": [{"name": "A", "value": "b", "extra": 1}, ["C", "d"]],
                "passSystemProxy": null, "restart": true})"),
       ""},
      {"save_settings", args(R"({"changes": "x"})"),
       "invalid args `changes` for command `save_settings`: invalid type: string \"x\", expected "
       "a sequence"},
      {"save_settings", args(R"({"changes": [{"key": "proxy.http"}]})"),
       "invalid args `changes` for command `save_settings`: missing field `value`"},
      {"save_settings", args(R"({"changes": [["proxy.http"]]})"),
       "invalid args `changes` for command `save_settings`: invalid length 1, expected struct "
       "ConfigChange with 2 elements"},
      {"save_settings", args(R"({"changes": [5]})"),
       "invalid args `changes` for command `save_settings`: invalid type: integer `5`, expected "
       "struct ConfigChange"},
      {"save_settings", args(R"({"changes": [], "env": [{"name": "A", "value": 1}]})"),
       "invalid args `env` for command `save_settings`: invalid type: integer `1`, expected a "
       "string"},
      {"save_settings", args(R"({"changes": [], "env": [], "passSystemProxy": "yes"})"),
       "invalid args `passSystemProxy` for command `save_settings`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"save_settings", args(R"({"changes": [], "env": [], "passSystemProxy": true})"),
       "invalid args `restart` for command `save_settings`: command save_settings missing "
       "required key restart"},
      // commands without arguments take any payload
      {"start", bytes_payload(), ""},
      {"get_telemetry", args(R"("anything")"), ""},
  };
  for (const auto& c : cases) {
    testing::FakeApp app;
    const Answer answer = call(app, c.command, c.payload);
    const std::string label = c.command + " " + c.payload.value.dump();
    ASSERT_TRUE(answer.handled) << label;
    ASSERT_EQ(answer.replies.size(), 1u) << label;
    ASSERT_FALSE(answer.replies[0]) << label;
    EXPECT_EQ(answer.replies[0].error(), c.error.empty() ? not_available(c.command) : c.error)
        << label;
    // An argument error leaves nothing behind.
    EXPECT_TRUE(app.events().empty()) << label;
    EXPECT_TRUE(app.recording_opener().calls().empty()) << label;
    EXPECT_FALSE(app.state().current_op.get()) << label;
  }
}

}  // namespace
}  // namespace morvane
