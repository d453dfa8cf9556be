// Core test processes end as the launcher does: through end_process_now, without static
// destructors and exit handlers, because a test may leave a detached telemetry delivery
// running, and those would free what it still uses.

#include <gtest/gtest.h>

#include "platform/end_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  morvane::end_process_now(RUN_ALL_TESTS());
}
