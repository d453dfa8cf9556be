// The telemetry switch of the control panel, through the dispatcher.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "commands/dispatcher.h"
#include "platform/files.h"
#include "telemetry/instance_id.h"
#include "telemetry/telemetry_state.h"
#include "telemetry_sandbox.h"

namespace morvane {
namespace {

using nlohmann::json;

// Fixture whose call helper sends one command through the dispatcher and returns the reply it
// receives.
class TelemetryCommands : public testing::TelemetrySandbox {
 protected:
  // Requires dispatch_command to accept the command and to run its callback before returning,
  // since reply is read straight after. A missing reply becomes a failure result, so the caller's
  // comparison fails instead of the test stopping.
  Result<IpcValue> call(const std::string& name, json args) {
    std::optional<Result<IpcValue>> reply;
    EXPECT_TRUE(dispatch_command(app, name, {std::move(args)},
                                 [&](Result<IpcValue> value) { reply = std::move(value); }));
    EXPECT_TRUE(reply);
    return reply.value_or(fail("no reply"));
  }
};

TEST_F(TelemetryCommands, SetStoresTheSwitchAndGetReadsIt) {
  EXPECT_EQ(call("get_telemetry", json::object()), IpcValue(true));

  EXPECT_EQ(call("set_telemetry", {{"enabled", false}}), IpcValue(nullptr));
  // Switching off stores an empty identifier: set_telemetry changes only the flag and does not
  // create one.
  EXPECT_EQ(read_file(state_file()), "{\n  \"instance_id\": \"\",\n  \"disabled\": true\n}");
  EXPECT_EQ(call("get_telemetry", json::object()), IpcValue(false));

  EXPECT_EQ(call("set_telemetry", {{"enabled", true}}), IpcValue(nullptr));
  EXPECT_EQ(call("get_telemetry", json::object()), IpcValue(true));

  // The environment overrides what is stored, and setting does not consult it.
  env.set("MORVANE_TELEMETRY", " OFF ");
  // Spaces and capitals around the value still count as off.
  EXPECT_EQ(call("get_telemetry", json::object()), IpcValue(false));
  EXPECT_EQ(call("set_telemetry", {{"enabled", true}}), IpcValue(nullptr));
  EXPECT_EQ(call("get_telemetry", json::object()), IpcValue(false));
}

TEST_F(TelemetryCommands, AnIllTypedSwitchWritesNothing) {
  const auto reply = call("set_telemetry", {{"enabled", "true"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(),
            "invalid args `enabled` for command `set_telemetry`: invalid type: string \"true\", "
            "expected a boolean");
  // The type check rejects the argument before anything is written, so no state file appears.
  EXPECT_FALSE(std::filesystem::exists(state_file()));
}

// The round runs 200 times because the race between an event creating the identifier and the
// switch being turned off shows only on some interleavings. Whichever runs first, the stored state
// must hold both the event's identifier and the off flag, so neither write may discard the other's
// field.
TEST_F(TelemetryCommands, SwitchingOffAtTheMomentOfAFirstEventStaysOff) {
  for (int round = 0; round < 200; ++round) {
    std::filesystem::remove(state_file());
    std::string id;
    // A latch of two releases the event thread and the command together.
    std::latch start(2);
    std::thread event([&] {
      start.arrive_and_wait();
      id = ensure_instance_id(app);
    });
    start.arrive_and_wait();
    EXPECT_EQ(call("set_telemetry", {{"enabled", false}}), IpcValue(nullptr));
    event.join();
    ASSERT_EQ(load_telemetry_state(app), (TelemetryState{id, true})) << "round " << round;
  }
}

}  // namespace
}  // namespace morvane
