/*
 * Tests the stored telemetry state, a record of an instance identifier and a disabled flag. It is
 * rendered as fixed four-line JSON, parsed back under strict rules, saved through a temporary
 * sibling that never remains, and loaded as the default after any failure. telemetry_enabled
 * combines it with MORVANE_TELEMETRY. ensure_instance_id is tested for keeping well-formed
 * identifiers, replacing others, surviving a failed save and agreeing across simultaneous callers.
 * new_uuid_v4 and siphash13 are checked for layout, uniqueness and reference output.
 */
#include <gtest/gtest.h>

#include <latch>
#include <set>
#include <thread>

#include "platform/files.h"
#include "telemetry/instance_id.h"
#include "telemetry/telemetry_enabled.h"
#include "telemetry/telemetry_state.h"
#include "telemetry/uuid_v4.h"
#include "telemetry_sandbox.h"
#include "test_files.h"
#include "util/siphash.h"

namespace morvane {
namespace {

using testing::TelemetrySandbox;

// A well-formed identifier with the version-four digit and variant digit in place.
constexpr const char* kId = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

// Each text must also parse back to its state, so rendering and parsing stay inverse.
TEST(TelemetryStateFile, RendersFourLinesWithoutFinalLineFeed) {
  struct Case {
    TelemetryState state;
    std::string text;
  };
  // Control bytes below 0x20 are escaped, while 0x7f and non-ASCII bytes are written raw.
  const Case cases[] = {
      {{}, "{\n  \"instance_id\": \"\",\n  \"disabled\": false\n}"},
      {{kId, true}, std::string("{\n  \"instance_id\": \"") + kId + "\",\n  \"disabled\": true\n}"},
      // RFC 8259 escapes: short forms, lower-case \u00xx, non-ASCII as UTF-8 bytes.
      {{"a\"b\\c\b\f\n\r\t\x01\x1f\x7f\xc3\xa9", false},
       "{\n  \"instance_id\": \"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\",\n"
       "  \"disabled\": false\n}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(render_telemetry_state(c.state), c.text);
    EXPECT_EQ(parse_telemetry_state(c.text), c.state);
  }
}

TEST(TelemetryStateFile, ReadingRules) {
  struct Case {
    std::string text;
    std::optional<TelemetryState> state;
  };
  const std::string id = kId;
  // Only JSON whitespace may surround the value, so a leading form feed or byte-order mark fails.
  // Missing members take defaults and unknown ones are skipped, but a repeated name fails at the
  // top level and is ignored when nested. A number beyond double range fails even in an unknown
  // member. A two-element array [id, disabled] is also read.
  const Case cases[] = {
      {R"({"instance_id":")" + id + R"(","disabled":true})", TelemetryState{id, true}},
      {" \t\r\n{\"disabled\":true}\n ", TelemetryState{"", true}},
      {"{}", TelemetryState{}},
      {R"({"instance_id":"x","extra":[1,{"a":null}],"disabled":false})", TelemetryState{"x"}},
      {R"({"instance_\u0069d":"x"})", TelemetryState{"x"}},  // names compared unescaped
      {R"({"Instance_ID":"x"})", TelemetryState{}},          // case-sensitive
      {R"(["x",true])", TelemetryState{"x", true}},
      {R"(["x"])", TelemetryState{"x"}},
      {"[]", TelemetryState{}},
      {R"(["x",true,1])", std::nullopt},
      {R"({"instance_id":"a","instance_id":"b"})", std::nullopt},
      {R"({"extra":1,"extra":2})", std::nullopt},
      {R"({"extra":{"a":1,"a":2},"disabled":true})", TelemetryState{"", true}},
      {R"({"extra":1e400,"disabled":true})", std::nullopt},
      {R"({"disabled":"true"})", std::nullopt},
      {R"({"disabled":1})", std::nullopt},
      {R"({"disabled":null})", std::nullopt},
      {R"({"instance_id":null})", std::nullopt},
      {R"({"instance_id":5})", std::nullopt},
      {R"([5,true])", std::nullopt},
      {"\xEF\xBB\xBF{}", std::nullopt},
      {"{} {}", std::nullopt},
      {"{}x", std::nullopt},
      {"\"x\"", std::nullopt},
      {"null", std::nullopt},
      {"", std::nullopt},
      {"{\"instance_id\":\"\xff\"}", std::nullopt},
      {"\f{}", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_telemetry_state(c.text), c.state) << c.text;
}

class TelemetryStateStore : public TelemetrySandbox {};

TEST_F(TelemetryStateStore, SaveWritesTheExactBytesPrivatelyThroughATemporarySibling) {
  save_telemetry_state(app, {kId, true});
  EXPECT_EQ(read_file(state_file()), render_telemetry_state({kId, true}));
  EXPECT_FALSE(std::filesystem::exists(temporary_sibling(state_file())));
  // Mode 0600 gives the owner read and write and nobody else any access.
  EXPECT_EQ(testing::file_mode(state_file()), 0600u);
  EXPECT_EQ(load_telemetry_state(app), (TelemetryState{kId, true}));
}

// A missing file, a malformed one and a directory at the path all give the default state, never an
// error.
TEST_F(TelemetryStateStore, LoadGivesTheDefaultOnEveryFailure) {
  EXPECT_EQ(load_telemetry_state(app), TelemetryState{});  // no file
  testing::write_test_file(state_file(), "{\"disabled\":1}");
  EXPECT_EQ(load_telemetry_state(app), TelemetryState{});
  std::filesystem::remove(state_file());
  std::filesystem::create_directories(state_file());  // unreadable as a file
  EXPECT_EQ(load_telemetry_state(app), TelemetryState{});
}

TEST_F(TelemetryStateStore, AFailedSaveLeavesTheOldFileWhole) {
  save_telemetry_state(app, {kId, false});
  // A directory in the way of the temporary sibling makes the write fail.
  std::filesystem::create_directories(temporary_sibling(state_file()) / "x");
  save_telemetry_state(app, {"other", true});
  // The failed save leaves the earlier state as it was.
  EXPECT_EQ(load_telemetry_state(app), (TelemetryState{kId, false}));
}

TEST_F(TelemetryStateStore, EnabledFollowsTheEnvironmentThenTheStoredFlag) {
  struct Case {
    std::optional<std::string> variable;
    bool stored_disabled;
    bool enabled;
  };
  // The variable is trimmed, Unicode spaces included, and compared without case; off, no, false
  // and 0 switch telemetry off. Any other value, even empty or not UTF-8, falls through to the
  // stored flag.
  const Case cases[] = {
      {std::nullopt, false, true}, {std::nullopt, true, false}, {"off", false, false},
      {"OFF", false, false},       {" No \t", false, false},    {"\u00a0FaLsE\u3000", false, false},
      {"0", false, false},         {"\n0\n", false, false},     {"1", false, true},
      {"true", false, true},       {"on", false, true},         {"yes", false, true},
      {"", false, true},           {"o ff", false, true},       {"offf", false, true},
      {"1", true, false},  // nothing turns a stored off on
      {"\xff", false, true},       {"\xff", true, false},
  };
  for (const auto& c : cases) {
    save_telemetry_state(app, {"", c.stored_disabled});
    env.set("MORVANE_TELEMETRY", c.variable);
    EXPECT_EQ(telemetry_enabled(app), c.enabled) << c.variable.value_or("<unset>");
  }
}

TEST(InstanceId, WellFormedIsLowerCaseHexInEightFourFourFourTwelve) {
  // Any lower-case hex in 8-4-4-4-12 groups passes, whatever its version and variant digits. Upper
  // case, braces, missing or moved hyphens, a non-hex digit and one character too few or too many
  // all fail.
  const std::pair<std::string, bool> cases[] = {
      {kId, true},
      {"00000000-0000-0000-0000-000000000000", true},
      {"0f1e2d3c-4b5a-1978-0695-a4b3c2d1e0f9", true},  // any version and variant
      {"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", false},
      {"{0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9}", false},
      {"0f1e2d3c4b5a49788695a4b3c2d1e0f9", false},
      {"0f1e2d3c4-b5a-4978-8695-a4b3c2d1e0f9", false},
      {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0fg", false},
      {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f", false},
      {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9-", false},
      {"0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9a", false},
      {"0f1e2d3c--4b5a-4978-8695-a4b3c2d1e0f", false},
      {"", false},
  };
  for (const auto& [id, ok] : cases) EXPECT_EQ(is_well_formed_instance_id(id), ok) << id;
}

TEST_F(TelemetryStateStore, EnsureInstanceIdKeepsAWellFormedOneAndReplacesOthers) {
  // None stored: a new one is made, stored with the switch as it was, and then kept.
  const std::string first = ensure_instance_id(app);
  EXPECT_TRUE(is_well_formed_instance_id(first));
  EXPECT_EQ(load_telemetry_state(app), (TelemetryState{first, false}));
  EXPECT_EQ(ensure_instance_id(app), first);

  // An upper-case identifier is not well-formed, so it is replaced, and the stored off flag is
  // kept with the new identifier.
  save_telemetry_state(app, {"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", true});
  const std::string second = ensure_instance_id(app);
  EXPECT_NE(second, first);
  EXPECT_TRUE(is_well_formed_instance_id(second));
  EXPECT_EQ(load_telemetry_state(app), (TelemetryState{second, true}));

  save_telemetry_state(app, {"00000000-0000-0000-0000-000000000000", false});
  // A well-formed identifier is kept whatever its digits.
  EXPECT_EQ(ensure_instance_id(app), "00000000-0000-0000-0000-000000000000");
}

TEST_F(TelemetryStateStore, EnsureInstanceIdStillAnswersWhenTheSaveFails) {
  // A directory at the temporary sibling makes every save fail. Each call still returns a fresh
  // identifier, so the two differ and no state file appears.
  std::filesystem::create_directories(temporary_sibling(state_file()) / "x");
  const std::string a = ensure_instance_id(app);
  const std::string b = ensure_instance_id(app);
  EXPECT_TRUE(is_well_formed_instance_id(a));
  EXPECT_TRUE(is_well_formed_instance_id(b));
  EXPECT_NE(a, b);
  EXPECT_FALSE(std::filesystem::exists(state_file()));
}

TEST_F(TelemetryStateStore, SimultaneousFirstEventsAgreeOnOneIdentifier) {
  // Eight threads are released together for 100 rounds. All must return one identifier, and the
  // stored state must hold it with the switch on, so the callers must not each store their own.
  constexpr int kThreads = 8;
  for (int round = 0; round < 100; ++round) {
    std::filesystem::remove(state_file());
    std::vector<std::string> ids(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        ids[t] = ensure_instance_id(app);
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u) << "round " << round;
    ASSERT_EQ(load_telemetry_state(app), (TelemetryState{ids[0], false})) << "round " << round;
  }
}

// Draws 2000 identifiers on each of two threads, all distinct within and across threads. Character
// 14 is the version digit 4, and character 19 is one of 8, 9, a or b.
TEST(UuidV4, HasTheVersionFourLayoutAndNeverRepeats) {
  std::set<std::string> seen;
  auto draw_many = [&](std::set<std::string>& out) {
    for (int i = 0; i < 2000; ++i) out.insert(new_uuid_v4());
  };
  draw_many(seen);
  std::set<std::string> other_thread;
  std::thread([&] { draw_many(other_thread); }).join();
  EXPECT_EQ(seen.size(), 2000u);  // within one clock tick the advancing key still differs
  EXPECT_EQ(other_thread.size(), 2000u);
  seen.merge(other_thread);
  EXPECT_EQ(seen.size(), 4000u);
  for (const std::string& id : seen) {
    ASSERT_EQ(id.size(), 36u);
    EXPECT_TRUE(is_well_formed_instance_id(id)) << id;
    EXPECT_EQ(id[14], '4') << id;
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
  }
}

TEST(SipHash, MatchesReferenceValues) {
  std::string message;
  // The message holds bytes 0 through 14: one full eight-byte block and a seven-byte tail.
  for (char c = 0; c < 15; ++c) message += c;
  // SipHash-1-3 under the zero key, as CPython computes hash(bytes) with PYTHONHASHSEED=0.
  EXPECT_EQ(siphash13(0, 0, "abc"), 13851880170939887858u);
  EXPECT_EQ(siphash13(0, 0, message), 17514137373579004394u);
}

}  // namespace
}  // namespace morvane
