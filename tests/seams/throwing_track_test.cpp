// The core linked with a `track` that throws in place of its own: whatever telemetry does,
// a settings save gives its own answer and frees the operation slot.

#include <gtest/gtest.h>

#include <stdexcept>

#include "instance_record.h"
#include "loopback_http_server.h"
#include "server/settings_editor.h"
#include "telemetry/track.h"
#include "user_sandbox.h"

namespace morvane {

void track(App&, TelemetryEvent) { throw std::runtime_error("telemetry broke"); }

namespace {

class ThrowingTrack : public testing::UserSandbox {};

TEST_F(ThrowingTrack, ASaveStillAnswersAndFreesTheConfigureSlot) {
  testing::write_instance_record(instance_dir(), testing::dead_loopback_port());
  for (int save = 0; save < 2; ++save) {
    auto reply = save_settings(app, {}, {{"A", "1"}}, std::nullopt, false);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(app.state().current_op.get(), std::nullopt);
  }
  EXPECT_EQ(app.events_named("status").size(), 2u);
}

}  // namespace
}  // namespace morvane
