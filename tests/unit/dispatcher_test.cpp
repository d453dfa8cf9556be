/*
 * Tests dispatch_command: which names it claims, which mode each command runs in, and that
 * argument errors are answered before any command body runs. It also tests the CommandArgs readers
 * directly. call() performs one dispatch on a FakeApp, waits for its tasks, and returns whether
 * the name was handled, every reply, and the thread that sent the last reply. args() parses text
 * strictly and passes repeated keys along with the value, so duplicate fields can be reported the
 * way the bridge would see them.
 */
#include "commands/dispatcher.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commands/command_args.h"
#include "commands/command_table.h"
#include "fake_app.h"

namespace morvane {
namespace {

using nlohmann::json;

// Collects the replies of one request; the call must be answered exactly once.
struct Replies {
  // Task commands reply from another thread, so the reply list is guarded.
  std::mutex mutex;
  std::vector<Result<IpcValue>> values;
  // Records the thread of the last reply, so a test can tell whether an answer came from the
  // calling thread or from a task.
  std::optional<std::thread::id> thread;
  // The callback captures this, so the Replies object must outlive every call of it. call() waits
  // for all tasks before it reads and returns.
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

// An unhandled name must produce no reply, which the waiting confirms as well.
Answer call(testing::FakeApp& app, const std::string& name, IpcPayload payload) {
  Replies replies;
  Answer answer;
  answer.handled = dispatch_command(app, name, payload, replies.callback());
  // Without this wait, a task command's reply could arrive after values has been moved out, and
  // the reply would be lost.
  app.wait_for_tasks();
  answer.replies = std::move(replies.values);
  answer.thread = replies.thread;
  return answer;
}

// The table holds exactly 24 entries: 17 inline commands, 6 task commands and status, which runs
// beside. The size check at the end rules out any command missing from these lists.
TEST(Dispatcher, KnowsItsCommandsAndTheirModes) {
  const char* inline_names[] = {
      "start",        "stop",         "install",          "restart",
      "upgrade",      "migrate",      "log_tail",         "open_link",
      "open_cloud",   "open_folder",  "open_config_file", "open_in_browser",
      "get_settings", "set_ui_prefs", "cancel_login",     "get_telemetry",
      "set_telemetry"};
  const char* task_names[] = {"save_settings",  "check_update",   "migrate_plan",
                              "list_instances", "download_bytes", "open_dashboard"};
  for (const char* name : inline_names) {
    const CommandSpec* command = find_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, CommandMode::Inline) << name;
  }
  for (const char* name : task_names) {
    const CommandSpec* command = find_command(name);
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->mode, CommandMode::Task) << name;
  }
  EXPECT_EQ(find_command("status")->mode, CommandMode::Beside);
  EXPECT_EQ(command_table().size(), std::size(inline_names) + std::size(task_names) + 1);
}

// Names are matched exactly: case, surrounding spaces, separators and trailing newlines all count.
// An unmatched name is neither handled nor answered here.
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

// Argument errors keep these calls away from the command bodies.
TEST(Dispatcher, InlineCommandsAnswerInTheCallTaskCommandsFromTheirTask) {
  // Both calls fail on their arguments. log_tail with -1 answers on the test's own thread, while
  // save_settings with no changes answers from its task thread.
  testing::FakeApp app;
  const Answer inline_answer = call(app, "log_tail", {json{{"lines", -1}}});
  ASSERT_EQ(inline_answer.replies.size(), 1u);
  EXPECT_EQ(inline_answer.thread, std::this_thread::get_id());

  const Answer task_answer = call(app, "save_settings", {json::object()});
  ASSERT_EQ(task_answer.replies.size(), 1u);
  EXPECT_NE(task_answer.thread, std::this_thread::get_id());
}

// Read as the bridge reads a request's arguments.
IpcPayload args(std::string_view text) {
  auto document = parse_strict_json(text).value();
  return {std::move(document.value), false, std::move(document.repeated)};
}

// A bytes payload carries no JSON members, so any keyed read of it fails.
IpcPayload bytes_payload() {
  IpcPayload payload;
  payload.is_bytes = true;
  return payload;
}

// null and a missing key both read as no count. 18446744073709551615 is UINT64_MAX and is read
// exactly. A record may be an object, whose extra members are ignored, or an array of values in
// the shape's order. A null value stays null for AnyJson.
TEST(CommandArgs, ReadsEachKind) {
  const IpcPayload payload = args(R"({
      "lines": 120, "none": null, "max": 18446744073709551615, "zero": 0,
      "text": "", "flag": false, "labels": {"show": "Show", "quit": "Quit"},
      "changes": [{"value": [1], "key": "k", "extra": 1}, ["k2", null]]})");
  const CommandArgs read("cmd", payload);
  EXPECT_EQ(read.optional_count("lines").value(), std::optional<std::uint64_t>(120));
  EXPECT_EQ(read.optional_count("none").value(), std::optional<std::uint64_t>());
  EXPECT_EQ(read.optional_count("missing").value(), std::optional<std::uint64_t>());
  EXPECT_EQ(read.optional_count("max").value(), std::optional<std::uint64_t>(UINT64_MAX));
  EXPECT_EQ(read.optional_count("zero").value(), std::optional<std::uint64_t>(0));
  EXPECT_EQ(read.text("text").value(), "");
  EXPECT_EQ(read.optional_text("none").value(), std::optional<std::string>());
  EXPECT_EQ(read.optional_text("text").value(), std::optional<std::string>(""));
  EXPECT_EQ(read.flag("flag").value(), false);
  EXPECT_EQ(read.optional_flag("missing").value(), std::optional<bool>());
  EXPECT_EQ(read.text_map("labels").value(),
            (std::map<std::string, std::string>{{"quit", "Quit"}, {"show", "Show"}}));
  const RecordShape shape{
      "Change",
      {{"key", RecordShape::FieldKind::Text}, {"value", RecordShape::FieldKind::AnyJson}}};
  EXPECT_EQ(read.record_list("changes", shape).value(),
            (std::vector<RecordFields>{{json("k"), json::array({1})}, {json("k2"), json()}}));

  // A payload that is not an object has no members.
  const IpcPayload array = args("[1, 2]");
  EXPECT_EQ(CommandArgs("cmd", array).optional_count("lines").value(),
            std::optional<std::uint64_t>());
}

struct ArgErrorCase {
  std::string command;
  IpcPayload payload;
  std::string error;
};

TEST(Dispatcher, AnswersArgumentErrorsAndRunsNothing) {
  const ArgErrorCase cases[] = {
      // optional count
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
      {"log_tail", bytes_payload(),
       "invalid args `lines` for command `log_tail`: command log_tail expected a value for key "
       "lines but the IPC call used a bytes payload"},
      // text
      {"open_link", args("{}"),
       "invalid args `url` for command `open_link`: command open_link missing required key url"},
      {"open_link", args("null"),
       "invalid args `url` for command `open_link`: command open_link missing required key url"},
      {"open_link", args(R"({"URL": "https://morvane.app"})"),
       "invalid args `url` for command `open_link`: command open_link missing required key url"},
      {"open_link", args(R"({"url": null})"),
       "invalid args `url` for command `open_link`: invalid type: null, expected a string"},
      {"open_link", args(R"({"url": ["https://morvane.app"]})"),
       "invalid args `url` for command `open_link`: invalid type: sequence, expected a string"},
      {"open_folder", args(R"({"kind": {}})"),
       "invalid args `kind` for command `open_folder`: invalid type: map, expected a string"},
      // flag
      {"set_telemetry", args(R"({"enabled": "true"})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string \"true\", "
       "expected a boolean"},
      {"set_telemetry", args(R"({"enabled": 1})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: integer `1`, "
       "expected a boolean"},
      {"set_telemetry", args(R"({"enabled": "a\"b\\c\n\u0001é"})"),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string "
       "\"a\\\"b\\\\c\\n\\u{1}é\", expected a boolean"},
      // a long text is quoted in part: at most 200 characters, then "…"
      {"set_telemetry",
       args(json({{"enabled", std::string(199, 'a') + "éb" + std::string(1 << 20, 'c')}}).dump()),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string \"" +
           std::string(199, 'a') + "é…\", expected a boolean"},
      {"set_telemetry", args(json({{"enabled", std::string(200, 'a')}}).dump()),
       "invalid args `enabled` for command `set_telemetry`: invalid type: string \"" +
           std::string(200, 'a') + "\", expected a boolean"},
      // read in table order: the first failure answers
      {"migrate", args(R"({"driver": 5})"),
       "invalid args `from` for command `migrate`: command migrate missing required key from"},
      {"migrate", args(R"({"from": "/old", "driver": 5})"),
       "invalid args `driver` for command `migrate`: invalid type: integer `5`, expected a string"},
      {"migrate", args(R"({"from": "/old", "source": true})"),
       "invalid args `source` for command `migrate`: invalid type: boolean `true`, expected a "
       "string"},
      {"open_cloud", args(R"({"source": 7})"),
       "invalid args `source` for command `open_cloud`: invalid type: integer `7`, expected a "
       "string"},
      {"open_in_browser", args(R"({"source": false})"),
       "invalid args `source` for command `open_in_browser`: invalid type: boolean `false`, "
       "expected a string"},
      // text map
      {"set_ui_prefs", args(R"({"trayLabels": {"show": 1}, "mvctlLanguage": "zh"})"),
       "invalid args `trayLabels` for command `set_ui_prefs`: invalid type: integer `1`, expected "
       "a string"},
      {"set_ui_prefs", args(R"({"trayLabels": [], "mvctlLanguage": "zh"})"),
       "invalid args `trayLabels` for command `set_ui_prefs`: invalid type: sequence, expected a "
       "map"},
      {"set_ui_prefs", args(R"({"trayLabels": {"show": "Show"}})"),
       "invalid args `mvctlLanguage` for command `set_ui_prefs`: command set_ui_prefs missing "
       "required key mvctlLanguage"},
      // task commands read their arguments in their task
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
      {"save_settings",
       args(R"({"changes": [{"key": "proxy.http", "value": 1, "key": "proxy.https"}]})"),
       "invalid args `changes` for command `save_settings`: duplicate field `key`"},
      {"save_settings",
       args(R"({"changes": [], "env": [["A", "1"], {"name": "B", "value": "1", "value": "2"}]})"),
       "invalid args `env` for command `save_settings`: duplicate field `value`"},
      {"save_settings", args(R"({"changes": [], "env": [{"name": "A", "value": 1}]})"),
       "invalid args `env` for command `save_settings`: invalid type: integer `1`, expected a "
       "string"},
      {"save_settings", args(R"({"changes": [], "env": [], "passSystemProxy": "yes"})"),
       "invalid args `passSystemProxy` for command `save_settings`: invalid type: string \"yes\", "
       "expected a boolean"},
      {"save_settings", args(R"({"changes": [], "env": [], "passSystemProxy": true})"),
       "invalid args `restart` for command `save_settings`: command save_settings missing "
       "required key restart"},
      {"migrate_plan", args(R"({"from": 1})"),
       "invalid args `from` for command `migrate_plan`: invalid type: integer `1`, expected a "
       "string"},
      {"open_dashboard", args(R"({"source": 7})"),
       "invalid args `source` for command `open_dashboard`: invalid type: integer `7`, expected a "
       "string"},
  };
  // Each case uses a fresh app, so no event, opener call or state change can carry over between
  // cases.
  for (const auto& c : cases) {
    testing::FakeApp app;
    const Answer answer = call(app, c.command, c.payload);
    // The label is cut to 300 characters, because one payload holds over a megabyte of text.
    const std::string label = c.command + " " + c.payload.value.dump().substr(0, 300);
    ASSERT_TRUE(answer.handled) << label;
    ASSERT_EQ(answer.replies.size(), 1u) << label;
    ASSERT_FALSE(answer.replies[0]) << label;
    EXPECT_EQ(answer.replies[0].error(), c.error) << label;
    // No events, no opener calls, and no current operation or last error: these show that the
    // command body never ran.
    EXPECT_TRUE(app.events().empty()) << label;
    EXPECT_TRUE(app.recording_opener().calls().empty()) << label;
    EXPECT_FALSE(app.state().current_op.get()) << label;
    EXPECT_FALSE(app.state().last_error.get()) << label;
  }
}

}  // namespace
}  // namespace morvane
