/*
 * Tests the save_settings path. config_value_text turns one change into the text given to mvctl,
 * and validated_env cleans the variable list. The SaveSettings fixture sends requests through the
 * dispatcher, against a sandbox that scripts and records every mvctl call. A request is either
 * refused whole before anything happens, or it stores the variables, then applies the changes one
 * mvctl call each in order. After that it restarts the server if asked and the health probe
 * answers, and sends one configure report to a recording telemetry server. current_op names the
 * running step and is empty again once each save in these tests has replied.
 */
#include "server/settings_editor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "commands/dispatcher.h"
#include "commands/settings_snapshot.h"
#include "instance_record.h"
#include "mvctl/streaming_runner.h"
#include "platform/files.h"
#include "recording_http_server.h"
#include "standin_fixture.h"

namespace morvane {
namespace {

using nlohmann::json;
using testing::RecordingHttpServer;

// Numbers are printed as doubles with at least one decimal, so integers gain ".0" and integers
// beyond 2^53 show the double they round to, e.g. 18446744073709551615 becomes
// 18446744073709552000.0. Text and flags pass through unchanged.
TEST(ConfigValueText, NumbersAsPlainDecimalsTextAndFlagsAsTheyAre) {
  const struct {
    json value;
    const char* text;
  } cases[] = {
      {30, "30.0"},
      {-2, "-2.0"},
      {0, "0.0"},
      {1.5, "1.5"},
      {0.1, "0.1"},
      {1e-6, "0.000001"},
      {1e21, "1000000000000000000000.0"},
      {9007199254740993ll, "9007199254740992.0"},  // beyond 2^53: the nearest double
      {18446744073709551615ull, "18446744073709552000.0"},
      {"30", "30"},
      {" -v ", " -v "},  // not trimmed, not quoted
      {"", ""},
      {true, "true"},
      {false, "false"},
  };
  for (const auto& c : cases) {
    // The key is returned beside the text, so the pair can go straight into a "sysconfig set"
    // call.
    auto text = config_value_text({"kest.backend", c.value});
    ASSERT_TRUE(text) << c.value;
    EXPECT_EQ(text->first, "kest.backend");
    EXPECT_EQ(text->second, c.text) << c.value;
  }
  // Null, arrays and objects get the same refusal that save_settings gives for such a value.
  for (const json& value : {json(nullptr), json::array({1}), json::object()}) {
    EXPECT_EQ(config_value_text({"kest.backend", value}),
              fail("only text, true/false and numbers can be set here"))
        << value;
  }
}

// Names are trimmed, including blanks outside ASCII. A name that is blank after trimming is
// dropped with its value. Values are kept byte for byte, and a repeated name stays as a second
// entry in its own place.
TEST(ValidatedEnv, TrimsDropsBlankNamesAndKeepsOrderAndRepeats) {
  auto env =
      validated_env({{" \tA_1\u3000", " v "}, {" \u00a0 ", "dropped"}, {"_b", ""}, {"A_1", "2"}});
  ASSERT_TRUE(env);
  EXPECT_EQ(*env, (std::vector<EnvVar>{{"A_1", " v "}, {"_b", ""}, {"A_1", "2"}}));
}

class SaveSettings : public ::testing::Test {
 protected:
  // Points telemetry at the recording server so reports() can read what was sent, and puts HOME
  // inside the sandbox.
  SaveSettings() {
    sandbox.env.set("MORVANE_TELEMETRY", std::nullopt);
    sandbox.env.set("MORVANE_DESKTOP_TELEMETRY_URL", telemetry.url("/t"));
    sandbox.env.set("HOME", (sandbox.root.path() / "user").string());
  }

  std::filesystem::path settings_file() const {
    return sandbox.root.path() / "config" / "app.morvane.desktop" / "settings.json";
  }
  // A record whose port answers the health probe when `healthy`.
  void install(bool healthy) {
    // A dead loopback port makes the health probe fail, which is how tests check that no restart
    // is tried.
    testing::write_instance_record(sandbox.instance_dir(),
                                   healthy ? health.port() : testing::dead_loopback_port());
  }

  // The command through the dispatcher, as the page calls it; waits for its task.
  Result<IpcValue> save(json payload) {
    std::optional<Result<IpcValue>> reply;
    // The reply comes through the callback from a background task, so all tasks are waited for
    // before it is read. A missing reply fails the test and comes back as an error.
    EXPECT_TRUE(dispatch_command(sandbox.app, "save_settings", {std::move(payload)},
                                 [&](Result<IpcValue> r) { reply = std::move(r); }));
    sandbox.app.wait_for_tasks();
    EXPECT_TRUE(reply.has_value());
    return reply.value_or(fail("no reply"));
  }

  // The arguments of each mvctl call, up to "--dir".
  std::vector<std::vector<std::string>> calls() {
    std::vector<std::vector<std::string>> out;
    for (const auto& call : sandbox.calls()) {
      std::vector<std::string> words;
      for (const auto& arg : call["argv"]) {
        // Each mvctl call ends with "--dir", the instance path and fixed options, so cutting here
        // keeps only the words the save chose. A value that is itself "--dir" also cuts here,
        // which is why FullSave checks the raw argv.
        if (arg == "--dir") break;
        words.push_back(arg);
      }
      out.push_back(words);
    }
    return out;
  }

  // The "configure" reports received, once `count` have arrived.
  std::vector<json> reports(size_t count) {
    EXPECT_TRUE(telemetry.wait_for_requests(count, std::chrono::seconds(10)));
    // The pause gives a report beyond `count` time to arrive, so a caller checking the size
    // catches an extra one.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // and no more than that
    std::vector<json> out;
    for (const auto& request : telemetry.requests()) out.push_back(json::parse(request.body));
    return out;
  }

  // Receives the configure reports; the health server below only answers the probe of an instance
  // installed as healthy.
  RecordingHttpServer telemetry;
  RecordingHttpServer health;
  testing::StandinSandbox sandbox;
};

// A null passSystemProxy leaves the stored choice as it was, and restart defaults to off.
json request(json changes, json env = json::array(), json pass = nullptr, bool restart = false) {
  return {{"changes", std::move(changes)},
          {"env", std::move(env)},
          {"passSystemProxy", std::move(pass)},
          {"restart", restart}};
}

// Variables of the largest size one process start takes ("V0=" + value + NUL: 128 KiB);
// eight of them come to the most that the launcher passes together.
json nine_large_variables() {
  // Each value is 131068 bytes, so "V0=" plus the value is 131071, the most one variable may take,
  // and 131072 with its NUL. Eight come to 1048576, the joint limit; the ninth brings the sum to
  // 1179648.
  json env = json::array();
  for (int i = 0; i < 9; ++i) {
    env.push_back({{"name", "V" + std::to_string(i)}, {"value", std::string(128 * 1024 - 4, 'v')}});
  }
  return env;
}

// Eight of the largest variables are accepted, stored, and reach a later mvctl process intact.
TEST_F(SaveSettings, VariablesAtTheLimitsStillReachMvctl) {
  install(false);
  json eight = nine_large_variables();
  eight.erase(8);
  ASSERT_TRUE(save(request(json::array(), eight)));
  sandbox.script(json::array(), {"V0", "V7"});
  // A later mvctl run gets the stored variables in its environment; the check compares the last
  // one by value.
  ASSERT_TRUE(run_mvctl_streaming(sandbox.app, "", {"version"}));
  const auto calls = sandbox.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["env"]["V7"], eight[7]["value"]);
}

// Each request here is invalid and is refused before any effect. Afterwards there is no settings
// file, no mvctl call, no status event, no telemetry connection and nothing in current_op.
TEST_F(SaveSettings, RefusalsChangeNothing) {
  install(true);
  // Keys are matched exactly, so another case or a trailing blank names a different key, quoted as
  // given. A 300-character key is quoted as its first 200 characters plus an ellipsis. Keys are
  // checked before variables. Names are trimmed first, then refused if they start with a digit,
  // hold a hyphen or a non-ASCII letter, or are reserved.
  const struct {
    const char* name;
    json request;
    // The size messages count name, '=' and value: BIG is 3 + 1 + 204800 = 204804 bytes against
    // 131071. The joint check counts each variable with its NUL, so nine times 131072 gives
    // 1179648 against 1048576.
    std::string error;
  } cases[] = {
      {"bad key before bad name",
       request({{{"key", "proxy.ftp"}, {"value", "x"}}}, {{{"name", "1A"}, {"value", ""}}}),
       "proxy.ftp cannot be changed here"},
      {"long key quoted in part", request({{{"key", std::string(300, 'k')}, {"value", "x"}}}),
       std::string(200, 'k') + "… cannot be changed here"},
      {"key in another case", request({{{"key", "Proxy.http"}, {"value", "x"}}}),
       "Proxy.http cannot be changed here"},
      {"key with a blank", request({{{"key", "proxy.http "}, {"value", "x"}}}),
       "proxy.http  cannot be changed here"},
      {"name starting with a digit", request(json::array(), {{{"name", " 1A "}, {"value", ""}}}),
       "invalid environment variable name: 1A"},
      {"name with a hyphen", request(json::array(), {{{"name", "A-B"}, {"value", ""}}}),
       "invalid environment variable name: A-B"},
      {"non-ASCII letter", request(json::array(), {{{"name", "ÄB"}, {"value", ""}}}),
       "invalid environment variable name: ÄB"},
      {"reserved Path", request(json::array(), {{{"name", " Path"}, {"value", "/x"}}}),
       "Path is managed by Morvane Desktop and cannot be overridden"},
      {"reserved uv_cache_dir", request(json::array(), {{{"name", "uv_cache_dir"}, {"value", ""}}}),
       "uv_cache_dir is managed by Morvane Desktop and cannot be overridden"},
      {"null value", request({{{"key", "proxy.http"}, {"value", nullptr}}}),
       "only text, true/false and numbers can be set here"},
      {"array value as a pair", request(json::parse(R"([["kest.enabled", [true]]])")),
       "only text, true/false and numbers can be set here"},
      {"value too long for a process",
       request(json::array(), {{{"name", "BIG"}, {"value", std::string(200 * 1024, 'v')}}}),
       "environment variable BIG is too long to pass to mvctl: 204804 bytes with its name, at "
       "most 131071"},
      {"variables too long together", request(json::array(), nine_large_variables()),
       "environment variable V8 does not fit: the variables up to it come to 1179648 bytes, at "
       "most 1048576 can be passed to mvctl"},
      {"wrong argument type", request(json::array(), json::array(), "yes"),
       "invalid args `passSystemProxy` for command `save_settings`: invalid type: string "
       "\"yes\", expected a boolean"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save(c.request), fail(c.error)) << c.name;
  }
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_TRUE(calls().empty());
  EXPECT_TRUE(sandbox.app.events_named("status").empty());
  EXPECT_EQ(telemetry.connections(), 0);
  EXPECT_EQ(sandbox.app.state().current_op.get(), std::nullopt);
}

// The install check runs before the busy check. A busy refusal leaves the running operation's name
// in place.
TEST_F(SaveSettings, NotInstalledComesBeforeBusyAndBusyLeavesTheRunningOperation) {
  sandbox.app.state().current_op.set("start");
  EXPECT_EQ(save(request(json::array())), fail("Morvane is not installed"));
  install(true);
  EXPECT_EQ(save(request(json::array())), fail("busy: start"));
  EXPECT_EQ(sandbox.app.state().current_op.get(), "start");
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
  EXPECT_TRUE(sandbox.app.events_named("status").empty());
  EXPECT_EQ(telemetry.connections(), 0);
}

TEST_F(SaveSettings, FullSaveWithWarningsAndRestart) {
  install(true);
  ASSERT_TRUE(store_settings(sandbox.app, {{{"OLD", "1"}}, true}));
  // Warnings are gathered from each set call in order. Non-text entries and a warnings value that
  // is not a list are skipped, leaving first, second, third. The restart's 300 ms pause gives the
  // watcher time to see "restart".
  sandbox.script(json::array(
      {{{"match", {"sysconfig", "set", "proxy.http"}},
        {"steps", {{{"stdout", R"({"ok":true,"data":{"warnings":["first",5,"second"]}})"}}}}},
       {{"match", {"sysconfig", "set", "plugin.tool_call_timeout_seconds"}},
        {"steps", {{{"stdout", R"({"ok":true,"data":{"warnings":"not a list"}})"}}}}},
       {{"match", {"sysconfig", "set", "kest.backend"}},
        {"steps", {{{"stdout", R"({"ok":true,"data":{"warnings":["third"]}})"}}}}},
       {{"match", {"restart"}},
        {"steps", {{{"sleep_ms", 300}}, {{"stdout", R"({"ok":true,"data":null})"}}}}}}));
  // What current_op holds while the save works.
  std::atomic<bool> watching = true;
  std::set<std::string> seen;
  // Samples current_op every 5 ms from another thread, to record each step name the save puts
  // there.
  std::thread watcher([&] {
    while (watching) {
      if (auto op = sandbox.app.state().current_op.get()) seen.insert(*op);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });

  // A change may be a key/value object or a [key, value] pair, and so may a variable. The
  // blank-named variable is dropped and " API_KEY " is trimmed. passSystemProxy false and restart
  // true are set.
  auto reply = save(request({{{"key", "proxy.http"}, {"value", "http://p:1"}},
                             {"plugin.tool_call_timeout_seconds", 30},
                             {{"key", "kest.backend"}, {"value", "--dir"}}},
                            {{{"name", " API_KEY "}, {"value", "s e c"}},
                             {{"name", "  "}, {"value", "dropped"}},
                             json::array({"MVCTL_LANG", "x"})},
                            false, true));
  watching = false;
  watcher.join();
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"warnings":["first","second","third"],"restarted":true})");
  // Only the two step names were ever held, and the slot is free again once the reply is in.
  EXPECT_EQ(seen, (std::set<std::string>{"configure", "restart"}));
  EXPECT_EQ(sandbox.app.state().current_op.get(), std::nullopt);

  // Each value is an argument of its own, "--dir" included.
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{
                         {"sysconfig", "set", "proxy.http", "http://p:1"},
                         {"sysconfig", "set", "plugin.tool_call_timeout_seconds", "30.0"},
                         {"sysconfig", "set", "kest.backend"},  // "--dir" is its value
                         {"restart"}}));
  // The raw argv shows the value "--dir", then the options the runner adds: its own "--dir" with
  // the instance path, "--yes" and JSON output.
  const auto third = sandbox.calls()[2]["argv"];
  EXPECT_EQ(third, json({"sysconfig", "set", "kest.backend", "--dir", "--dir",
                         sandbox.instance_dir().string(), "--yes", "--output", "json"}));

  auto stored = parse_settings(*read_file(settings_file()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->env, (std::vector<EnvVar>{{"API_KEY", "s e c"}, {"MVCTL_LANG", "x"}}));
  // false replaces the true stored before the save, rather than leaving it.
  EXPECT_EQ(stored->pass_system_proxy, false);

  const auto status = sandbox.app.events_named("status");
  ASSERT_EQ(status.size(), 1u);
  // The restarted server answers at once, which ends the pending start.
  EXPECT_EQ(status[0].payload["phase"], "running");

  // One configure report, listing the keys in request order and counting the two variables kept
  // after the blank one was dropped.
  const auto sent = reports(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["operation"], "configure");
  EXPECT_EQ(sent[0]["outcome"], "ok");
  EXPECT_EQ(sent[0]["duration_ms"], 0);
  EXPECT_EQ(sent[0]["error"], "");
  EXPECT_EQ(sent[0]["features"]["source"], "settings");
  EXPECT_EQ(sent[0]["features"]["env_count"], 2);
  EXPECT_EQ(sent[0]["features"]["changed_keys"],
            json({"proxy.http", "plugin.tool_call_timeout_seconds", "kest.backend"}));
}

// The sidecar set here throws. The save turns that into its error reply, frees current_op and
// still sends one status event.
TEST_F(SaveSettings, AFaultInsideTheSaveFailsItAndFreesTheSlot) {
  install(true);
  testing::ThrowingSidecar throwing;
  sandbox.app.set_sidecar(&throwing);
  EXPECT_EQ(save(request({{{"key", "proxy.http"}, {"value", "http://p:1"}}})),
            fail(testing::ThrowingSidecar::error_text()));
  EXPECT_EQ(sandbox.app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(sandbox.app.events_named("status").size(), 1u);
}

// The second change fails, so the third, a repeat of proxy.http, never runs and no restart call
// follows, though restart was asked. The variables were already stored before the changes ran. The
// report still lists all three requested keys, duplicate included, with the failure's message.
TEST_F(SaveSettings, AFailedChangeStopsTheRestAndIsReported) {
  install(true);
  sandbox.script(json::array(
      {{{"match", {"sysconfig", "set", "proxy.https"}},
        {"steps", {{{"stdout", R"({"ok":false,"error":{"message":"not a proxy URL"}})"}}}},
        {"exit", 1}}}));
  auto reply = save(request(json::parse(R"([["proxy.http", "http://a:1"],
                                            ["proxy.https", "nonsense"],
                                            ["proxy.http", "http://b:2"]])"),
                            json::parse(R"([["A", "1"]])"), nullptr, true));
  // The error text is taken from the message inside mvctl's JSON reply, not from its exit status.
  EXPECT_EQ(reply, fail("not a proxy URL"));
  EXPECT_EQ(calls(), (std::vector<std::vector<std::string>>{
                         {"sysconfig", "set", "proxy.http", "http://a:1"},
                         {"sysconfig", "set", "proxy.https", "nonsense"}}));
  auto stored = parse_settings(*read_file(settings_file()));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->env, (std::vector<EnvVar>{{"A", "1"}}));
  EXPECT_EQ(stored->pass_system_proxy, std::nullopt);  // null leaves the choice as it was
  EXPECT_EQ(sandbox.app.state().current_op.get(), std::nullopt);
  EXPECT_EQ(sandbox.app.events_named("status").size(), 1u);
  const auto sent = reports(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["outcome"], "error");
  EXPECT_EQ(sent[0]["error"], "not a proxy URL");
  EXPECT_EQ(sent[0]["features"]["changed_keys"], json({"proxy.http", "proxy.https", "proxy.http"}));
}

// Restart is asked but the health probe fails, so no mvctl call is made, restarted is false and no
// pending start is recorded. The flag is still stored and the report is ok.
TEST_F(SaveSettings, NoRestartWhileTheServerDoesNotAnswer) {
  install(false);
  auto reply = save(request(json::array(), json::array(), true, true));
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"warnings":[],"restarted":false})");
  EXPECT_TRUE(calls().empty());
  EXPECT_FALSE(sandbox.app.state().pending_start.get().has_value());
  EXPECT_EQ(parse_settings(*read_file(settings_file()))->pass_system_proxy, true);
  EXPECT_EQ(reports(1).at(0)["outcome"], "ok");
}

// Each value is its own argument, so "--dir" and "-5" reach config.yaml as values rather than
// options.
TEST_F(SaveSettings, AValueThatLooksLikeAnOptionReachesMvctlAsTheValue) {
  install(false);
  auto reply = save(request(json::parse(R"([["proxy.http", "--dir"], ["proxy.https", "-5"]])")));
  ASSERT_TRUE(reply) << reply.error();
  // The stand-in wrote what it received into config.yaml, as mvctl does.
  sandbox.env.set("GSETTINGS_BACKEND", "memory");
  // The memory backend keeps the snapshot's proxy lookup away from the desktop's own proxy
  // settings.
  const auto values = serialize_settings_snapshot(get_settings(sandbox.app))["values"];
  EXPECT_EQ(values["proxy.http"], "--dir");
  EXPECT_EQ(values["proxy.https"], -5);  // as YAML reads it back
  EXPECT_EQ(reports(1).size(), 1u);
}

}  // namespace
}  // namespace morvane
